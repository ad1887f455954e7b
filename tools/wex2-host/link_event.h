// The engine link's journal lines (what the module did to the link, shown with --verbose)
// as the fields of a JSON `link` object:
//
//   "quoni: session opened by KELS"                    {"action": "session-opened", "client":
//   "KELS"} "quoni: session of KELS closed"                    session-closed "quoni: start-up
//   registration of KELS"             registration-made "quoni: start-up registration of KELS
//   released"    registration-released
//
// A line of another form keeps its text: {"action": "other", "message": LINE}.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace wex2host {

nlohmann::json linkFields(const std::string& journalLine);

}  // namespace wex2host
