// Writes what happens during a run, one happening a line, as readable text or as JSON
// Lines, and keeps the happenings a scenario's expectations may name. Happenings come
// from several threads (the host's, the active object's, the link's); each line is
// written whole and in the order the happenings were reported.
//
// In JSON every object has "seq" (1, 2, ... in the order written) and "us" (microseconds
// of the monotonic clock since the reporter was made); the last one is the `end` record.
// Failures (expectations not met, what --strict finds) are told on the failure stream as
// "SOURCE:LINE: ..." too, as a test framework tells them.
#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "happening.h"
#include "mav_control.h"
#include "run_outcome.h"

namespace wex2host {

class Reporter {
 public:
  struct Streams {
    std::FILE* out;       // the run's lines
    std::FILE* failures;  // failures, for a person reading them
  };
  // `source` names the scenario in failure messages.
  Reporter(Streams streams, bool json, std::string source);

  void phase(const std::string& name, bool confirmed, double ms);
  void update(const std::string& observer, bool value);
  void query(bool value);
  void subscribe(const std::string& observer);
  // `notDelivered`: why no client received the event; empty when one did.
  void engine(const std::string& callback, const nlohmann::json& args,
              const std::string& notDelivered);
  void record(const mav::Record& record);
  // Anything else worth a line, e.g. a refusal.
  void note(const std::string& message);
  // The engine link's own account, with --verbose.
  void link(const std::string& journalLine);
  // An expectation checked at scenario line `line`, with what happened instead when unmet.
  void expectation(int line, const std::string& expected, bool met,
                   const std::vector<std::string>& happened);
  // A failure found at a scenario's line (0: of the run as a whole).
  void failure(int line, const std::string& what);
  void end(const RunOutcome& outcome);

  std::vector<Happening> happeningsFrom(std::size_t from) const;
  std::size_t fatalDiagnostics() const;

 private:
  void write(nlohmann::json event, const std::string& text, const Happening* happening = nullptr);

  const Streams streams_;
  const bool json_;
  const std::string source_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();

  mutable std::mutex mutex_;  // guards what follows, and serialises the writing
  std::uint64_t written_ = 0;
  std::vector<Happening> happenings_;
};

}  // namespace wex2host
