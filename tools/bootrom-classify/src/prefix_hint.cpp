/*
 * Notices lines in which boot-ROM text stands behind some unknown prefix, and turns the first of
 * them into a suggested --prefix pattern. Lines go through look, which keeps a few examples and a
 * count; sightings from separate parts are joined with add; prefixHint then words the result, with
 * prefixPattern generalising the example.
 */
#include "prefix_hint.h"

#include <cctype>
#include <cstring>

#include "record_output.h"
#include "time_prefix.h"

namespace bootrom_classify {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool wordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Where the first boot-ROM text (DLM, EXT, ECODE,) of `line` begins that does not go on
// from a word ("NEXT," is none); kNone for none. Each comma is found with memchr.
std::size_t bootRomText(std::string_view line) {
  for (std::size_t comma = line.find(','); comma != kNone; comma = line.find(',', comma + 1)) {
    std::size_t start = kNone;
    // The length tests keep the subtraction from wrapping below zero near the start of the line.
    if (comma >= 5 && line.compare(comma - 5, 5, "ECODE") == 0) {
      start = comma - 5;
    } else if (comma >= 3 &&
               (line.compare(comma - 3, 3, "DLM") == 0 || line.compare(comma - 3, 3, "EXT") == 0)) {
      start = comma - 3;
    }
    if (start != kNone && (start == 0 || !wordCharacter(line[start - 1]))) return start;
  }
  return kNone;
}

void appendHex(std::string& out, unsigned char byte) {
  static const char hex[] = "0123456789abcdef";
  out += "\\x";
  out += hex[byte >> 4];
  out += hex[byte & 15];
}

// `text` as a regular expression that matches it with other digits (see prefixPattern).
void appendPattern(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    // A whole run of digits becomes one \d+, so a counter that grows from 99 to 100 still matches.
    if (std::isdigit(byte)) {
      out += "\\d+";
      while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
      continue;
    }
    // The hint puts the pattern between single quotes, so a quote inside it is written as \x27 and
    // cannot end them early.
    if (byte < 0x20 || byte >= 0x7f || c == '\'') {
      appendHex(out, byte);
    } else {
      // strchr would also find a zero byte, as the end of its list, but the branch above has
      // already taken that one.
      if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr) out += '\\';
      out += c;
    }
    ++i;
  }
}

}  // namespace

void PrefixSightings::look(std::string_view line, const TimePrefix* timePrefix) {
  const std::size_t text = bootRomText(line);
  // Text at the very start has no prefix to suggest.
  if (text == 0 || text == kNone || text > kLongestPrefix) return;
  Example example{std::string(line.substr(0, text))};
  if (timePrefix != nullptr) {
    std::string_view rest = line;
    TimeStamp stamp;
    if (timePrefix->strip(rest, stamp)) {
      const std::size_t stripped = line.size() - rest.size();
      // The time prefix was all there was before the text: the line is just not one the
      // boot ROM writes.
      if (stripped >= text) return;
      // The stamp is looked for in the stripped part alone; when it is not there as written,
      // timeAt stays kNone and the pattern gets no time group.
      example.timeAt = example.prefix.substr(0, stripped).find(stamp.text);
      if (example.timeAt != kNone) example.timeLength = stamp.text.size();
    }
  }
  ++count;
  seen.push_back(std::move(example));
  // With enough examples the search ends, so the count is from then on a lower bound.
  if (seen.size() == kExamples) done = stoppedEarly = true;
}

// The examples already held stay in front, so parts must be added in input order for the hint to
// show the earliest one.
void PrefixSightings::add(const PrefixSightings& later) {
  count += later.count;
  stoppedEarly = stoppedEarly || later.stoppedEarly;
  for (const Example& example : later.seen) {
    if (seen.size() == kExamples) break;
    seen.push_back(example);
  }
}

// For the prefix "[12.5] " with the time at 1 and length 4, the pieces become \[ then \d+\.\d+
// inside the time group, then \] and the space.
std::string prefixPattern(const PrefixSightings::Example& example) {
  const std::string_view prefix = example.prefix;
  std::string out;
  if (example.timeAt == kNone) {
    appendPattern(out, prefix);
    return out;
  }
  appendPattern(out, prefix.substr(0, example.timeAt));
  out += "(?<time>";
  appendPattern(out, prefix.substr(example.timeAt, example.timeLength));
  out += ')';
  appendPattern(out, prefix.substr(example.timeAt + example.timeLength));
  return out;
}

std::optional<std::string> prefixHint(const std::string& name, const PrefixSightings& sightings) {
  if (sightings.lines() == 0) return std::nullopt;
  const PrefixSightings::Example& first = sightings.examples().front();
  std::string hint = name + ": no boot-ROM line recognised, but ";
  if (sightings.linesAtLeast()) hint += "at least ";
  hint += std::to_string(sightings.lines());
  hint += sightings.lines() == 1 ? " line holds" : " lines hold";
  hint += " boot-ROM text after a prefix such as '";
  appendEscaped(hint, first.prefix, '\'');
  hint += "'; try --prefix '" + prefixPattern(first) + "'";
  return hint;
}

}  // namespace bootrom_classify
