// Fuzzed summaries through --merge's reader, in-process. A finding is a crash, a
// sanitizer report, an exit status outside the documented ones, or a merge that accepted
// what the reader must refuse: a document nested deeper than the bound or with a key
// twice in an object, a capture whose counts, hash or days break the format, totals that
// are not the sum of the captures' counts, output that does not merge to itself, or a
// summary merged with itself that differs from it merged alone.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mav_control.h"
#include "summary_merge.h"

namespace {

using Json = nlohmann::json;

struct Merge {
  int status;
  std::string out, err;
};

Merge merge(const std::vector<std::string>& texts) {
  std::ostringstream out, err;
  const std::vector<std::string> names(texts.size(), "fuzz.json");
  const int status = bootrom_classify::mergeSummaryTexts(texts, names, out, err);
  return {status, out.str(), err.str()};
}

[[noreturn]] void finding(const std::string& what, const std::string& input, const Merge& run) {
  std::fprintf(stderr, "finding: %s\nexit %d\nstderr:\n%s\ninput (%zu bytes)\n", what.c_str(),
               run.status, run.err.c_str(), input.size());
  std::abort();
}

// The input as nlohmann-json reads it, with what the reader must have bounded: its depth
// and each key once in its object. Empty when it does not parse.
struct Shape {
  bool parsed = false;
  int depth = 0;
  bool keyTwice = false;
  Json doc;
};

Shape shapeOf(const std::string& text) {
  Shape shape;
  std::vector<std::set<std::string>> keys;
  const auto see = [&](int depth, Json::parse_event_t event, Json& parsed) {
    shape.depth = std::max(shape.depth, depth + 1);
    if (event == Json::parse_event_t::object_start) keys.emplace_back();
    if (event == Json::parse_event_t::object_end) keys.pop_back();
    if (event == Json::parse_event_t::key && !keys.back().insert(parsed.get<std::string>()).second)
      shape.keyTwice = true;
    return true;
  };
  shape.doc = Json::parse(text, see, false);
  shape.parsed = !shape.doc.is_discarded();
  return shape;
}

bool isCount(const Json& value) { return value.is_number_unsigned(); }

bool isCrc(const Json& value) {
  if (!value.is_string() || value.get<std::string>().size() != 8) return false;
  for (const char c : value.get<std::string>()) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool isDay(const Json& value) {
  if (!value.is_string()) return false;
  const std::string day = value.get<std::string>();
  if (day.size() != 10 || day[4] != '-' || day[7] != '-') return false;
  for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (day[i] < '0' || day[i] > '9') return false;
  }
  return true;
}

// What an accepted summary's captures must hold; the first rule broken, or empty.
std::string brokenRule(const Json& doc) {
  for (const Json& c : doc.at("captures")) {
    for (const char* key : {"lines", "records", "sessions", "unnamed_files", "unnamed_error_codes"})
      if (!isCount(c.at(key))) return std::string("a capture's ") + key + " that is no count";
    if (!isCrc(c.at("content").at("crc32"))) return "a hash that is not eight hex digits";
    if (c.at("sessions") != c.at("verdicts").size()) return "sessions that are not its verdicts";
    for (const Json& day : c.at("days")) {
      if (!isDay(day.at("day"))) return "a day not in its pattern";
      if (day.at("succeeded").get<std::uint64_t>() > day.at("sessions").get<std::uint64_t>())
        return "a day with more successes than sessions";
    }
    for (const Json& code : c.at("error_codes")) {
      if (code.at("failed_sessions").get<std::uint64_t>() >
          code.at("sessions").get<std::uint64_t>())
        return "a code with more failed sessions than sessions";
    }
  }
  return "";
}

// The merge's totals against the captures' counts added without wrapping.
bool totalsAddUp(const Json& input, const Json& merged) {
  unsigned __int128 lines = 0, records = 0;
  std::set<std::string> names;
  for (const Json& c : input.at("captures")) {
    if (!names.insert(c.at("name").get<std::string>()).second) continue;  // counted once
    lines += c.at("lines").get<std::uint64_t>();
    records += c.at("records").get<std::uint64_t>();
  }
  return merged.at("totals").at("lines").get<std::uint64_t>() == lines &&
         merged.at("totals").at("records").get<std::uint64_t>() == records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    mav::setOutput("off");
    return true;
  }();
  (void)quiet;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const Merge alone = merge({input});
  if (alone.status < 0 || alone.status > 5) finding("an exit status outside 0 to 5", input, alone);
  if (alone.out.empty()) {
    if (alone.status != 2) finding("nothing written, but not exit 2", input, alone);
    return 0;
  }
  const Shape shape = shapeOf(input);
  if (!shape.parsed) finding("merged a text that is not JSON", input, alone);
  if (shape.depth > 16) finding("merged a document nested deeper than 16", input, alone);
  if (shape.keyTwice) finding("merged a document with a key twice in an object", input, alone);
  const std::string rule = brokenRule(shape.doc);
  if (!rule.empty()) finding("merged " + rule, input, alone);
  const Json merged = Json::parse(alone.out, nullptr, false);
  if (merged.is_discarded()) finding("the merge wrote JSON that does not parse", input, alone);
  if (!totalsAddUp(shape.doc, merged))
    finding("totals that are not the captures' sum", input, alone);
  if (merge({alone.out}).out != alone.out)
    finding("the merge does not merge to itself", input, alone);
  if (merge({input, input}).out != alone.out)
    finding("a summary merged with itself differs from it alone", input, alone);
  return 0;
}
