// What the inputs of a report came to, for each form's headline and the exit status:
// how many sessions ended with each verdict (VerdictCounts), what one input came to
// (InputOutcome), and the trouble of the run that every form shows beside the verdict
// (ReportProblem).
//
//   const InputOutcome outcome = report.inputOutcome(i);
//   if (outcome.last == Verdict::Failed) ...; outcome.sessions.of(Verdict::Succeeded) ...
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "session.h"

namespace bootrom_classify {

// Trouble of the run that every form of the report shows beside the verdict: an input
// that could not be opened or read, a line skipped, broken text, memory run out.
struct ReportProblem {
  std::optional<std::size_t> input;  // index into DownloadReport::inputs(); empty: the run's
  std::uint64_t line = 0;            // 0: not of one line
  std::string message;               // as the tool words it, without its name
};

// How many sessions there are by verdict, the open one with its verdict so far.
struct VerdictCounts {
  std::size_t sessions = 0;
  std::array<std::size_t, 4> byVerdict{};  // indexed by Verdict

  std::size_t of(Verdict verdict) const { return byVerdict[static_cast<std::size_t>(verdict)]; }
  void add(Verdict verdict);
  VerdictCounts& operator+=(const VerdictCounts& other);
};

// The files of a session that did not end ok, which every form's headline names: the first
// kNamedFiles that failed and the first kNamedFiles left incomplete, each in file order,
// and how many of each there are. Of a session still open, only those that failed.
struct FilesNotOk {
  static constexpr std::size_t kNamedFiles = 3;
  struct File {
    std::string path;
    Outcome outcome = Outcome::Failed;  // Failed or Incomplete
  };
  std::vector<File> named;  // those failed first
  std::size_t failed = 0;
  std::size_t incomplete = 0;

  static FilesNotOk of(const Session& session);
  // Of the files [first, last), the incomplete ones too unless `onlyFailed`.
  static FilesNotOk of(const FileEntry* first, const FileEntry* last, bool onlyFailed);
  std::size_t count() const { return failed + incomplete; }
};

// What one input came to. Its state, the answer to "is the engine all right now", is the
// verdict of its last session; the earlier ones are told beside it.
struct InputOutcome {
  VerdictCounts sessions;       // the open session with its verdict so far
  std::optional<Verdict> last;  // empty: no download session
  FilesNotOk lastNotOk;         // of the last session (the open one: so far)
  std::size_t problems = 0;     // of the run's problems, those of this input
};

}  // namespace bootrom_classify
