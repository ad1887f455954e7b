// The one home of the names of the model's enumerations, as every form of the report
// writes them: the text report, the page (its data-* attributes and badges), the live
// view and the JSON report ("ok", "failed", "next_session", ...), and the words in which
// a person reads an event. Each is a table in the enumeration's declaration order (see
// textOf), so that a new value is one line here.
//
//   json.key("outcome").string(outcomeName(file.outcome()));
//   row += describeEvent(event);   // "error code E1203,7", "reboot", "deep sleep in"
#pragma once

#include <string>

#include "session.h"

namespace bootrom_classify {

const char* outcomeName(Outcome outcome);   // "ok", "failed", "incomplete"
const char* verdictName(Verdict verdict);   // "succeeded", "failed", "incomplete", "in progress"
const char* fileKindName(FileKind kind);    // "upload", "bootrom", "unannounced"
const char* eventKindName(EventKind kind);  // "error_code", "reboot", ... "port_gone"
// How a session ended, as the JSON report's "ended_by" says it: "open", "next_session",
// "end_of_input".
const char* sessionEndName(SessionEnd end);
// How a person reads an event ("error code E1203,7", "reboot", "deep sleep in",
// "port gone for 12.3 s (from 2026-12-25T06:53:05.120Z)").
std::string describeEvent(const Event& event);

}  // namespace bootrom_classify
