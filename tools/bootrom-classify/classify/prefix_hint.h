// A hint for an input that gave no record although its lines hold boot-ROM text (DLM,
// EXT, ECODE,) after something else at their start, such as a syslog host and tag or a
// counter: the prefix seen, and a --prefix that removes it.
//
// Each batch's lines go, on the thread that classifies the batch, to sightings of its
// own; these look only at lines that gave no record, and stop once the batch gave a
// record or kExamples lines were seen. The writing thread adds them up per input:
//
//   batch.sightings.afterLine(line, timePrefix, !lineRecords.empty());  // every line
//   ofInput.add(batch.sightings);                                       // in input order
//   if (noRecords) if (auto hint = prefixHint(name, ofInput)) warn(*hint);
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bootrom_classify {

class TimePrefix;

class PrefixSightings {
 public:
  // Lines looked at closely per batch, at most: "a few" is enough for a hint.
  static constexpr std::size_t kExamples = 4;
  // Longer texts before DLM, are taken for text, not for a prefix.
  static constexpr std::size_t kLongestPrefix = 120;

  // A line that has been classified; `timePrefix` is the input's (null for none).
  void afterLine(std::string_view line, const TimePrefix* timePrefix, bool gaveRecords) {
    if (done) return;
    if (gaveRecords) {
      done = true;
      return;
    }
    look(line, timePrefix);
  }

  // The sightings of a later batch of the same input.
  void add(const PrefixSightings& later);

  // A prefix seen; where a time prefix of the input was found in it, `timeAt` and
  // `timeLength` say where its time is.
  struct Example {
    std::string prefix;
    std::size_t timeAt = std::string::npos;
    std::size_t timeLength = 0;
  };
  const std::vector<Example>& examples() const { return seen; }
  std::uint64_t lines() const { return count; }
  bool linesAtLeast() const { return stoppedEarly; }  // `lines` is a lower bound

 private:
  void look(std::string_view line, const TimePrefix* timePrefix);

  std::vector<Example> seen;
  std::uint64_t count = 0;
  bool done = false;
  bool stoppedEarly = false;
};

// The hint for an input (`name`) that gave no record, without the program's name; none
// when no line held boot-ROM text after a prefix.
std::optional<std::string> prefixHint(const std::string& name, const PrefixSightings& sightings);

// A regular expression for --prefix that matches `example`'s prefix, with other digits
// too; its time, where it has one, is the group named time. Printable ASCII only, and no
// single quote, so that it goes into single quotes on a command line as it is.
std::string prefixPattern(const PrefixSightings::Example& example);

}  // namespace bootrom_classify
