// A session's object in the download report's JSON (json_report.h), and the lists of
// error codes and events that a session and "outside_sessions" share. A session's object
// is written in two parts: its place (input and number), which needs the report, and the
// rest, which needs the session alone, so that a session that ended may be made into its
// rest then (see SessionOutlet) and copied from the spill after its place.
//
//   sessionJson(json.item(), report, session);           // in the sessions array
//   PrettyJson rest(text, kInSession); sessionRest(rest, session);   // the outlet
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "download_report.h"
#include "pretty_json.h"

namespace bootrom_classify::report_json {

// Opens a session's object in the sessions array and writes its input and number.
void sessionPlace(PrettyJson& json, const DownloadReport& report, std::size_t input,
                  std::size_t number);

// Where sessionPlace leaves the writer: in the session's object, in the sessions array, in
// the document, each holding a member.
extern const PrettyJson::Nesting kInSession;

// The rest of a session's object, from its verdict on, and its end.
void sessionRest(PrettyJson& json, const Session& session);

// The whole object of a kept session.
void sessionJson(PrettyJson& json, const DownloadReport& report, const Session& session);

// "error_codes" and "events": the error codes, then the other events, each in line order;
// past kDetailedEvents, how many of each are not listed.
void addEvents(PrettyJson& json, const std::vector<Event>& events, const EventCounts& unlisted);

}  // namespace bootrom_classify::report_json
