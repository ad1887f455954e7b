#include "summary_json.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "enum_names.h"
#include "escaped_name.h"

namespace bootrom_classify {

namespace {

using Json = nlohmann::ordered_json;

template <typename Value>
Histogram<Value> histogramFrom(const Json& in) {
  Histogram<Value> out;
  for (const Json& pair : in) out[pair.at(0).get<Value>()] += pair.at(1).get<std::uint64_t>();
  return out;
}

Verdict verdictFrom(const std::string& name) {
  for (const Verdict v : kVerdicts) {
    if (name == verdictName(v)) return v;
  }
  throw SummaryFormatError("unknown verdict \"" + name + "\"");
}

std::string nameFrom(const Json& in) {
  const std::string text = in.get<std::string>();
  std::optional<std::string> name = unescapedName(text);
  if (!name) throw SummaryFormatError("a name with a broken escape: \"" + text + "\"");
  return std::move(*name);
}

// A capture's name and content.
CaptureSummary identityFrom(const Json& in) {
  CaptureSummary capture;
  capture.name = nameFrom(in.at("name"));
  capture.content.bytes = in.at("content").at("bytes").get<std::uint64_t>();
  const std::string crc = in.at("content").at("crc32").get<std::string>();
  capture.content.crc32 = static_cast<std::uint32_t>(std::stoul(crc, nullptr, 16));
  return capture;
}

CaptureSummary damagedFrom(const Json& in) {
  CaptureSummary capture = identityFrom(in);
  capture.problems = in.at("problems").get<std::vector<std::string>>();
  if (capture.problems.empty()) throw SummaryFormatError("a damaged capture without its problem");
  return capture;
}

CaptureSummary captureFrom(const Json& in) {
  CaptureSummary capture = identityFrom(in);
  capture.lines = in.at("lines").get<std::uint64_t>();
  capture.records = in.at("records").get<std::uint64_t>();
  for (const Json& v : in.at("verdicts"))
    capture.verdicts.push_back(verdictFrom(v.get<std::string>()));
  if (!in.at("first_time").is_null()) capture.firstTime = in.at("first_time").get<std::string>();
  if (!in.at("last_time").is_null()) capture.lastTime = in.at("last_time").get<std::string>();
  capture.problems = in.at("problems").get<std::vector<std::string>>();
  // Older summaries kept a capture with trouble among the others; its tables are not sound.
  if (!capture.problems.empty()) return damagedFrom(in);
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
  const Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw SummaryFormatError("not JSON");
  if (!doc.contains("summary") || doc["summary"] != kSummaryFormat) {
    throw SummaryFormatError(
        "not a summary of this tool (no \"summary\": " + std::to_string(kSummaryFormat) + ")");
  }
  SummaryPart part;
  try {
    for (const Json& capture : doc.at("captures")) part.captures.push_back(captureFrom(capture));
    for (const Json& input : doc.at("unreadable")) {
      part.unreadable.push_back(
          {nameFrom(input.at("name")), input.at("message").get<std::string>()});
    }
    // Since summaries that say what they could not count (older ones, and partial ones
    // made by callers, do not).
    if (doc.contains("damaged")) {
      for (const Json& capture : doc["damaged"]) part.captures.push_back(damagedFrom(capture));
    }
    if (doc.contains("not_read")) {
      for (const Json& name : doc["not_read"]) part.notRead.push_back(nameFrom(name));
    }
    if (doc.contains("cut_short")) part.cutShort = doc["cut_short"].get<std::vector<std::string>>();
    if (doc.value("complete", true) != part.cutShort.empty()) {
      throw SummaryFormatError("\"complete\" and \"cut_short\" disagree");
    }
  } catch (const nlohmann::json::exception& e) {
    throw SummaryFormatError(e.what());
  } catch (const std::logic_error& e) {  // a CRC that is not hexadecimal
    throw SummaryFormatError(std::string("bad content hash: ") + e.what());
  }
  return part;
}

}  // namespace bootrom_classify
