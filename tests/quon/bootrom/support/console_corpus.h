// Generated boot-ROM console text for tests and benchmarks, the same for a given seed.
//
//   ConsoleCorpus corpus(42);
//   std::string line = corpus.recognised(MessageType_FileProgress);
//   std::vector<std::string> lines = corpus.differentialLines(20000);
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "message_type.h"

namespace zib::telvik::quon::testing {

class ConsoleCorpus {
 public:
  explicit ConsoleCorpus(std::uint32_t seed) : random(seed) {}

  // A line that the pattern of `type` recognises, with varied fields.
  std::string recognised(MessageType type);
  // A recognised line with one small change (a character dropped, added, replaced or
  // changed in case, a blank or carriage return added, a slash or bracket put inside
  // the brackets, a NUL or non-ASCII byte put in): it may or may not still match.
  std::string nearMiss(MessageType type);
  // Everything at once: recognised lines and near-misses of all thirteen types, random
  // bytes, empty lines and lines of many kilobytes.
  std::vector<std::string> differentialLines(std::size_t count);
  // A console capture as it looks in the field: mostly lines that no pattern or one
  // pattern recognises; each line ends with a line feed.
  std::string fieldCapture(std::size_t lines);
  // A console capture of firmware downloads as a service engineer makes them, of about
  // `lines` lines: download sessions (the banners, the download shell, the boot ROM
  // written, a few files uploaded with a progress line per step, now and then a failed
  // upload and its retry, error codes before a banner, a reboot at the end) between
  // stretches of the engine's ordinary output; each line ends with a line feed.
  std::string downloadCapture(std::size_t lines);
  // A capture of a flashing station that downloads engine after engine: `sessions` short
  // download sessions back to back (the banner, the download shell, the boot ROM and one
  // to four files written in steps of 8 to 17 per cent, a reboot), now and then an
  // error code before the banner, an upload that fails and is retried, one that is never
  // recovered, or a session cut in the middle of a file; each line stamped with a time of
  // day ("23:59:01.250 "), starting a minute before midnight so that the first sessions run
  // past it. About 40 lines and 1,550 bytes a session (20,000 sessions: 31 MB).
  std::string stationCapture(std::size_t sessions);
  // A stamp of stationCapture: the line's first kStationStamp bytes, "23:59:01.250", are the
  // time, a blank follows; stationSeconds gives its seconds of the day.
  static constexpr std::size_t kStationStamp = 12;
  static double stationSeconds(const std::string& line);

  // Joins lines into messages of 1 to maxLines lines, some with a final line feed.
  std::vector<std::string> messages(const std::vector<std::string>& lines, std::size_t maxLines);

  // The thirteen types that have a pattern.
  static const std::vector<MessageType>& patternTypes();

 private:
  std::size_t below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  }
  bool chance(double p) { return std::bernoulli_distribution(p)(random); }
  template <typename T>
  const T& pick(const std::vector<T>& from) {
    return from[below(from.size())];
  }
  std::string prefix();
  std::string repeat(char c, std::size_t least);
  std::string word(std::size_t maxLength);
  std::string path();
  std::string progressText();
  std::string randomBytes(std::size_t length);
  std::string longLine();
  void appendChatter(std::string& text, std::size_t lines);
  void appendDownloadSession(std::string& text);

  std::mt19937 random;
};

}  // namespace zib::telvik::quon::testing
