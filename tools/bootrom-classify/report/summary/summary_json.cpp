/*
 * Reads a fleet summary's JSON text back into capture summaries and unreadable inputs.
 * readSummaryJson checks that the text is an object of the expected format version, then has
 * captureFrom rebuild each capture, with verdictFrom and histogramFrom turning the nested values.
 * The helpers use at() and get(), which throw on a missing key or a wrong type; readSummaryJson
 * turns those exceptions into SummaryFormatError, so a caller gets a complete SummaryPart or none.
 */
#include "summary_json.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "enum_names.h"

namespace bootrom_classify {

namespace {

using Json = nlohmann::ordered_json;

template <typename Value>
Histogram<Value> histogramFrom(const Json& in) {
  Histogram<Value> out;
  // Each element is a pair of value and count. Counts are added up, so [[3,2],[3,1]] gives the
  // value 3 a count of 3.
  for (const Json& pair : in) out[pair.at(0).get<Value>()] += pair.at(1).get<std::uint64_t>();
  return out;
}

Verdict verdictFrom(const std::string& name) {
  for (const Verdict v : kVerdicts) {
    if (name == verdictName(v)) return v;
  }
  // SummaryFormatError is a std::runtime_error, so neither handler in readSummaryJson catches it
  // and this message reaches the caller unchanged.
  throw SummaryFormatError("unknown verdict \"" + name + "\"");
}

CaptureSummary captureFrom(const Json& in) {
  CaptureSummary capture;
  capture.name = in.at("name").get<std::string>();
  capture.content.bytes = in.at("content").at("bytes").get<std::uint64_t>();
  const std::string crc = in.at("content").at("crc32").get<std::string>();
  // The text is read in base 16, so "0000001a" gives 26. Text that does not start with a
  // hexadecimal number makes stoul throw std::invalid_argument, a std::logic_error.
  capture.content.crc32 = static_cast<std::uint32_t>(std::stoul(crc, nullptr, 16));
  capture.lines = in.at("lines").get<std::uint64_t>();
  capture.records = in.at("records").get<std::uint64_t>();
  for (const Json& v : in.at("verdicts"))
    capture.verdicts.push_back(verdictFrom(v.get<std::string>()));
  // The key must be there even when no time is known: null leaves the member as it was, while an
  // absent key makes at() throw.
  if (!in.at("first_time").is_null()) capture.firstTime = in.at("first_time").get<std::string>();
  if (!in.at("last_time").is_null()) capture.lastTime = in.at("last_time").get<std::string>();
  capture.problems = in.at("problems").get<std::vector<std::string>>();
  capture.unnamedFiles = in.at("unnamed_files").get<std::uint64_t>();
  capture.unnamedErrorCodes = in.at("unnamed_error_codes").get<std::uint64_t>();
  for (const Json& file : in.at("files")) {
    UploadStats& stats = capture.files[file.at("path").get<std::string>()];
    stats.uploads = file.at("uploads").get<std::uint64_t>();
    stats.attempts = file.at("attempts").get<std::uint64_t>();
    stats.firstTry = file.at("first_try").get<std::uint64_t>();
    stats.afterRetry = file.at("after_retry").get<std::uint64_t>();
    stats.failed = file.at("failed").get<std::uint64_t>();
    stats.cutOff = file.at("cut_off").get<std::uint64_t>();
    stats.triesOfSuccesses = histogramFrom<std::uint64_t>(file.at("tries_of_successes"));
    stats.durationsMs = histogramFrom<std::int64_t>(file.at("durations_ms"));
  }
  for (const Json& code : in.at("error_codes")) {
    CodeStats& stats = capture.codes[code.at("code").get<std::string>()];
    stats.sessions = code.at("sessions").get<std::uint64_t>();
    stats.failedSessions = code.at("failed_sessions").get<std::uint64_t>();
    stats.outside = code.at("outside_sessions").get<std::uint64_t>();
  }
  for (const Json& day : in.at("days")) {
    DayStats& stats = capture.days[day.at("day").get<std::string>()];
    stats.sessions = day.at("sessions").get<std::uint64_t>();
    stats.succeeded = day.at("succeeded").get<std::uint64_t>();
  }
  return capture;
}

}  // namespace

SummaryPart readSummaryJson(std::string_view text) {
  // With exceptions turned off, a syntax error gives a discarded value, which the next line tests.
  const Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw SummaryFormatError("not JSON");
  // contains() has to come first, because operator[] on a const object requires the key to exist.
  if (!doc.contains("summary") || doc["summary"] != kSummaryFormat) {
    throw SummaryFormatError(
        "not a summary of this tool (no \"summary\": " + std::to_string(kSummaryFormat) + ")");
  }
  SummaryPart part;
  try {
    for (const Json& capture : doc.at("captures")) part.captures.push_back(captureFrom(capture));
    for (const Json& input : doc.at("unreadable")) {
      part.unreadable.push_back(
          {input.at("name").get<std::string>(), input.at("message").get<std::string>()});
    }
  } catch (const nlohmann::json::exception& e) {
    throw SummaryFormatError(e.what());
  } catch (const std::logic_error& e) {  // a CRC that is not hexadecimal
    throw SummaryFormatError(std::string("bad content hash: ") + e.what());
  }
  return part;
}

}  // namespace bootrom_classify
