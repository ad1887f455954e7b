#include "summary_json.h"

#include <cstdio>
#include <optional>

#include <nlohmann/json.hpp>

#include "enum_names.h"

namespace bootrom_classify {

namespace {

using Json = nlohmann::ordered_json;

template <typename Value>
Json histogramJson(const Histogram<Value>& values) {
  Json out = Json::array();
  for (const auto& [value, count] : values) out.push_back(Json::array({value, count}));
  return out;
}

template <typename Value>
Histogram<Value> histogramFrom(const Json& in) {
  Histogram<Value> out;
  for (const Json& pair : in) out[pair.at(0).get<Value>()] += pair.at(1).get<std::uint64_t>();
  return out;
}

Json orNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

std::string crcText(std::uint32_t crc) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc));
  return text;
}

Verdict verdictFrom(const std::string& name) {
  for (const Verdict v :
       {Verdict::Succeeded, Verdict::Failed, Verdict::Incomplete, Verdict::InProgress}) {
    if (name == verdictName(v)) return v;
  }
  throw SummaryFormatError("unknown verdict \"" + name + "\"");
}

void uploadCounts(Json& out, const UploadStats& stats) {
  out["uploads"] = stats.uploads;
  out["attempts"] = stats.attempts;
  out["first_try"] = stats.firstTry;
  out["after_retry"] = stats.afterRetry;
  out["failed"] = stats.failed;
  out["cut_off"] = stats.cutOff;
}

Json captureObject(const CaptureSummary& capture) {
  Json out;
  out["name"] = capture.name;
  out["content"] = {{"bytes", capture.content.bytes}, {"crc32", crcText(capture.content.crc32)}};
  out["lines"] = capture.lines;
  out["records"] = capture.records;
  out["sessions"] = capture.verdicts.size();
  out["last_verdict"] = capture.last() ? Json(verdictName(*capture.last())) : Json(nullptr);
  Json verdicts = Json::array();
  for (const Verdict v : capture.verdicts) verdicts.push_back(verdictName(v));
  out["verdicts"] = std::move(verdicts);
  out["first_time"] = orNull(capture.firstTime);
  out["last_time"] = orNull(capture.lastTime);
  Json failed = Json::array();
  for (const auto& [path, stats] : capture.files) {
    if (stats.failed > 0) failed.push_back(path);
  }
  out["failed_files"] = std::move(failed);
  out["problems"] = capture.problems;
  out["unnamed_files"] = capture.unnamedFiles;
  out["unnamed_error_codes"] = capture.unnamedErrorCodes;
  Json files = Json::array();
  for (const auto& [path, stats] : capture.files) {
    Json file{{"path", path}};
    uploadCounts(file, stats);
    file["tries_of_successes"] = histogramJson(stats.triesOfSuccesses);
    file["durations_ms"] = histogramJson(stats.durationsMs);
    files.push_back(std::move(file));
  }
  out["files"] = std::move(files);
  Json codes = Json::array();
  for (const auto& [code, stats] : capture.codes) {
    codes.push_back({{"code", code},
                     {"sessions", stats.sessions},
                     {"failed_sessions", stats.failedSessions},
                     {"outside_sessions", stats.outside}});
  }
  out["error_codes"] = std::move(codes);
  Json days = Json::array();
  for (const auto& [day, stats] : capture.days) {
    days.push_back({{"day", day}, {"sessions", stats.sessions}, {"succeeded", stats.succeeded}});
  }
  out["days"] = std::move(days);
  return out;
}

CaptureSummary captureFrom(const Json& in) {
  CaptureSummary capture;
  capture.name = in.at("name").get<std::string>();
  capture.content.bytes = in.at("content").at("bytes").get<std::uint64_t>();
  const std::string crc = in.at("content").at("crc32").get<std::string>();
  capture.content.crc32 = static_cast<std::uint32_t>(std::stoul(crc, nullptr, 16));
  capture.lines = in.at("lines").get<std::uint64_t>();
  capture.records = in.at("records").get<std::uint64_t>();
  for (const Json& v : in.at("verdicts"))
    capture.verdicts.push_back(verdictFrom(v.get<std::string>()));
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

// A share as a fraction with four decimals (0.0125), from counts alone: the same bytes
// for the same counts, however they were added up.
Json share(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return nullptr;
  const std::uint64_t tenThousandths = (part * 20000 + whole) / (2 * whole);
  return static_cast<double>(tenThousandths) / 10000.0;
}

Json seconds(const std::optional<std::int64_t>& ms) {
  if (!ms) return nullptr;
  return static_cast<double>(*ms) / 1000.0;
}

Json fileRowJson(const FileRow& row) {
  const UploadStats& stats = row.stats;
  Json out{{"path", row.path}, {"captures", row.captures}};
  uploadCounts(out, stats);
  out["failure_rate"] = share(stats.failed, stats.uploads);
  Json tries = Json::array();
  for (const auto& [attempts, successes] : stats.triesOfSuccesses) {
    tries.push_back({{"attempts", attempts}, {"successes", successes}});
  }
  out["attempts_of_successes"] = std::move(tries);
  out["duration_seconds"] = {{"timed", histogramCount(stats.durationsMs)},
                             {"median", seconds(quantileMillis(stats.durationsMs, 1, 2))},
                             {"p90", seconds(quantileMillis(stats.durationsMs, 9, 10))},
                             {"max", seconds(quantileMillis(stats.durationsMs, 1, 1))}};
  return out;
}

Json totalsJson(const SummaryTotals& totals) {
  Json byVerdict;
  for (const Verdict v :
       {Verdict::Succeeded, Verdict::Failed, Verdict::Incomplete, Verdict::InProgress}) {
    byVerdict[verdictName(v)] = totals.sessionsByVerdict[static_cast<std::size_t>(v)];
  }
  return {{"captures", totals.captures},
          {"sessions", totals.sessions},
          {"sessions_by_verdict", std::move(byVerdict)},
          {"captures_not_succeeded", totals.lastNotSucceeded},
          {"captures_without_session", totals.withoutSession},
          {"lines", totals.lines},
          {"records", totals.records},
          {"unreadable_inputs", totals.unreadable},
          {"problems", totals.problems},
          {"unnamed_files", totals.unnamedFiles},
          {"unnamed_error_codes", totals.unnamedErrorCodes}};
}

}  // namespace

std::string summaryJson(const FleetSummary& fleet) {
  Json doc;
  doc["summary"] = kSummaryFormat;
  doc["exit_status"] = summaryExitStatus(fleet);
  doc["totals"] = totalsJson(fleet.totals());
  Json files = Json::array();
  for (const FileRow& row : fleet.fileRows()) files.push_back(fileRowJson(row));
  doc["files"] = std::move(files);
  Json codes = Json::array();
  for (const CodeRow& row : fleet.codeRows()) {
    codes.push_back({{"code", row.code},
                     {"captures", row.captures},
                     {"sessions", row.stats.sessions},
                     {"failed_sessions", row.stats.failedSessions},
                     {"outside_sessions", row.stats.outside}});
  }
  doc["error_codes"] = std::move(codes);
  Json days = Json::array();
  for (const DayRow& row : fleet.dayRows()) {
    days.push_back({{"day", row.day},
                    {"sessions", row.stats.sessions},
                    {"succeeded", row.stats.succeeded},
                    {"success_rate", share(row.stats.succeeded, row.stats.sessions)}});
  }
  doc["days"] = std::move(days);
  Json captures = Json::array();
  for (const CaptureSummary* capture : fleet.captureRows())
    captures.push_back(captureObject(*capture));
  doc["captures"] = std::move(captures);
  Json unreadable = Json::array();
  for (const UnreadableInput& input : fleet.unreadable()) {
    unreadable.push_back({{"name", input.name}, {"message", input.message}});
  }
  doc["unreadable"] = std::move(unreadable);
  // Names and messages may hold bytes that are not UTF-8: written as U+FFFD.
  return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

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
          {input.at("name").get<std::string>(), input.at("message").get<std::string>()});
    }
  } catch (const nlohmann::json::exception& e) {
    throw SummaryFormatError(e.what());
  } catch (const std::logic_error& e) {  // a CRC that is not hexadecimal
    throw SummaryFormatError(std::string("bad content hash: ") + e.what());
  }
  return part;
}

std::string captureJson(const CaptureSummary& capture) {
  return captureObject(capture).dump(-1, ' ', false, Json::error_handler_t::replace);
}

CaptureSummary captureFromJson(std::string_view text) { return captureFrom(Json::parse(text)); }

}  // namespace bootrom_classify
