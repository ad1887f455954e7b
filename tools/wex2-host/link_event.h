// The engine link's journal lines (what the module did to the link, shown with --verbose)
// as the fields of a JSON `link` object, read by the forms the simulator writes them in
// (journal_sentences.h):
//
//   "quoni: session opened by KELS"  ->  {"action": "session-opened", "client": "KELS"}
//
// A line of another form keeps its text: {"action": "other", "message": LINE}.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace wex2host {

nlohmann::json linkFields(const std::string& journalLine);

}  // namespace wex2host
