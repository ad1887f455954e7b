// The sentences of the engine simulator's journal (what a client did to the link), kept
// in one place: the simulator writes them with journalSentence, and a host that shows the
// journal (wex2-host --verbose) reads them back through kJournalForms.
//
//   journal(journalSentence(JournalAction::sessionOpened, "KELS"));
//   // "quoni: session opened by KELS"
#pragma once

#include <string>

namespace zib::iface::quoni::sim {

enum class JournalAction { sessionOpened, sessionClosed, registrationReleased, registrationMade };

struct JournalForm {
  JournalAction action;
  const char* name;    // as a host shows it
  const char* before;  // the text before the client's name
  const char* after;   // and after it
};

// Longest first where one form begins another, so that a reader taking the first form
// that fits reads a line as the form it was written in.
inline constexpr JournalForm kJournalForms[] = {
    {JournalAction::sessionOpened, "session-opened", "quoni: session opened by ", ""},
    {JournalAction::sessionClosed, "session-closed", "quoni: session of ", " closed"},
    {JournalAction::registrationReleased, "registration-released",
     "quoni: start-up registration of ", " released"},
    {JournalAction::registrationMade, "registration-made", "quoni: start-up registration of ", ""},
};

inline std::string journalSentence(JournalAction action, const std::string& clientName) {
  for (const auto& form : kJournalForms) {
    if (form.action == action) return form.before + clientName + form.after;
  }
  return clientName;  // not reached: every action has its form
}

}  // namespace zib::iface::quoni::sim
