// How a report that is written at its end hands on the sessions that have ended instead
// of keeping them: a SessionOutlet makes each into its text when it ends (on the report's
// thread, or a SessionRenderer on a piece's), the text goes to the report's SessionSpill,
// and only a small summary of it is kept (EndedSession).
//
//   DownloadReport report(renderingOutlet([] { return mySessionRenderer(); }));
//   ... report.add(...) ...
//   for (const EndedSession& s : report.endedSessions()) report.spill()->copy(s.text, write);
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "session.h"
#include "session_spill.h"

namespace bootrom_classify {

// The text of a session that does not depend on where it is in the report (its input,
// its number, the sessions before it), which a piece may make on its own thread.
using SessionRenderer = std::function<std::string(const Session&)>;

// What a report that writes its sessions as they end (see SessionOutlet) keeps of one:
// its place, its verdict, and where its texts are in the report's spill.
struct EndedSession {
  std::size_t input = 0;   // index into DownloadReport::inputs()
  std::size_t number = 1;  // within its input
  Verdict verdict = Verdict::InProgress;
  bool detailed = true;  // `text` was made (the page draws only some sessions in full)
  SpillExtent text;      // the form's text of it, after what its place gives
  SpillExtent row;       // the page's row for it in the table of sessions
};

// How one form of the report writes a session when it ends, so that the report keeps
// only an EndedSession of it: the text goes to the report's SessionSpill, and the form's
// writer puts the session's place (title, number, anchor) before it at the end.
class SessionOutlet {
 public:
  virtual ~SessionOutlet() = default;
  // For the pieces of a report (on any thread): the text of a session that needs nothing
  // of its place; empty: pieces keep their sessions and take() makes their text.
  virtual SessionRenderer anywhere() const = 0;
  // On the report's thread, in session order, once the session's place is final: spills
  // the texts of `session`, or `made` when a piece made the text already (session null),
  // and sets `ended`'s extents.
  virtual void take(const Session* session, std::string&& made, EndedSession& ended,
                    SessionSpill& spill) = 0;
};

// An outlet whose text of a session is all that is spilled, made by a renderer from
// `renderers` (called once for each piece, and once for the report's own thread: a
// renderer may reuse its buffers).
std::shared_ptr<SessionOutlet> renderingOutlet(std::function<SessionRenderer()> renderers);

}  // namespace bootrom_classify
