#include "record_output.h"

#include "shown_text.h"

#include <algorithm>
#include <string_view>

#include "bootrom.h"
#include "decimal_text.h"
#include "json_string.h"
#include "plain_bytes.h"
#include "sgr_colours.h"

namespace bootrom_classify {

using zib::telvik::quon::Bootrom;
using zib::telvik::quon::MessageType;
using zib::telvik::quon::ParsedMessage;
using zib::telvik::quon::RecordView;

namespace {

const auto typeName = &Bootrom::typeName;

// A record's type stands out on a terminal; ok and failed have the colours of the report.
const char* const kTypeColour = kColourBold;

void appendQuoted(std::string& out, std::string_view text) {
  out += '"';
  appendEscaped(out, text, '"');
  out += '"';
}

// The reset comes straight after the text, so colour never runs on into the separators or the next
// line.
void appendPainted(std::string& out, bool colour, const char* paint, std::string_view text) {
  if (colour) out += paint;
  out += text;
  if (colour) out += kColourReset;
}

// A record as one JSON object on a line, compact, its keys in a fixed order; every string
// through appendJsonString, as in every JSON the tool writes.
void appendJsonRecord(std::string& out, const Origin& origin, const RecordView& record) {
  out += '{';
  // This optional key brings its own comma after it, because "line" always follows. The keys after
  // "line" put the comma in front, so leaving out "file" or "time" still gives valid JSON.
  if (!origin.file.empty()) {
    out += "\"file\":";
    appendJsonString(out, origin.file);
    out += ',';
  }
  out += "\"line\":";
  appendNumber(out, origin.line);
  if (!origin.time.empty()) {
    out += ",\"time\":";
    appendJsonString(out, origin.time);
  }
  out += ",\"type\":";
  appendJsonString(out, typeName(record.type));
  out += ",\"submatches\":[";
  for (std::size_t i = 0; i < record.submatchCount; ++i) {
    if (i > 0) out += ',';
    appendJsonString(out, record.submatches[i]);
  }
  out += "],\"succeeded\":";
  out += record.succeeded ? "true" : "false";
  out += ",\"failed\":";
  out += record.failed ? "true" : "false";
  out += "}\n";
}

}  // namespace

void appendRecord(std::string& out, RecordFormat format, const Origin& origin,
                  const ParsedMessage& record, bool colour) {
  appendRecord(out, format, origin, viewOf(record), colour);
}

void appendRecord(std::string& out, RecordFormat format, const Origin& origin,
                  const RecordView& record, bool colour) {
  if (format == RecordFormat::Jsonl) {
    appendJsonRecord(out, origin, record);
    return;
  }
  if (!origin.file.empty()) {
    appendShownText(out, origin.file);
    out += ':';
  }
  appendNumber(out, origin.line);
  out += ": ";
  if (!origin.time.empty()) {
    appendShownText(out, origin.time);
    out += ' ';
  }
  // Only the type and the ok and failed words are painted; the file, the time and the submatches
  // stay plain.
  appendPainted(out, colour, kTypeColour, typeName(record.type));
  for (std::size_t i = 0; i < record.submatchCount; ++i) {
    out += ' ';
    appendQuoted(out, record.submatches[i]);
  }
  // The two flags are independent: both set gives " [ok,failed]", and neither leaves the brackets
  // out altogether.
  if (record.succeeded || record.failed) {
    out += " [";
    if (record.succeeded) appendPainted(out, colour, kColourOk, "ok");
    if (record.succeeded && record.failed) out += ',';
    if (record.failed) appendPainted(out, colour, kColourFailed, "failed");
    out += ']';
  }
  out += '\n';
}

// Runs of bytes that need no escape go in at once.
void appendEscaped(std::string& out, std::string_view text, char quote) {
  static const char hex[] = "0123456789abcdef";
  for (auto at = text.begin(); at != text.end();) {
    const auto run =
        at + plainPrefix(text.substr(static_cast<std::size_t>(at - text.begin())), quote, false);
    out.append(at, run);
    if (run == text.end()) break;
    const char c = *run;
    const auto byte = static_cast<unsigned char>(c);
    if (c == quote || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
    at = run + 1;
  }
}

void Counts::add(MessageType type) {
  const auto index = static_cast<std::size_t>(type);
  // A type beyond the array is left out of the counts by type but still counted in `records`, so
  // the sum over the types can be smaller than `records`.
  if (index < byType.size()) ++byType[index];
  ++records;
}

Counts& Counts::operator+=(const Counts& other) {
  for (std::size_t i = 0; i < byType.size(); ++i) byType[i] += other.byType[i];
  records += other.records;
  lines += other.lines;
  return *this;
}

namespace {

// {"total":true,"file":...,"lines":N,"records":N,"types":{"MessageType_...":N,...}}
void appendJsonCounts(std::string& out, const std::string& title, bool total,
                      const Counts& counts) {
  out += '{';
  if (total) out += "\"total\":true,";
  if (!title.empty()) {
    out += "\"file\":";
    appendJsonString(out, title);
    out += ',';
  }
  out += "\"lines\":";
  appendNumber(out, counts.lines);
  out += ",\"records\":";
  appendNumber(out, counts.records);
  out += ",\"types\":{";
  const char* separator = "";
  // The loop runs over the pattern table and not over the counts, so a type that never occurred is
  // still written, with 0, and each block has the same keys in the same order.
  for (const auto& entry : Bootrom::messagePatterns) {
    out += separator;
    separator = ",";
    appendJsonString(out, typeName(entry.first));
    out += ':';
    appendNumber(out, counts.byType[static_cast<std::size_t>(entry.first)]);
  }
  out += "}}\n";
}

void appendCountsBlock(std::string& out, RecordFormat format, const std::string& title, bool total,
                       const Counts& counts) {
  if (format == RecordFormat::Jsonl) {
    appendJsonCounts(out, title, total, counts);
    return;
  }
  if (total) out += "=== total ===\n";
  if (!title.empty()) {
    out += "==> ";
    appendShownText(out, title);
    out += " <==\n";
  }
  for (const auto& entry : Bootrom::messagePatterns) {
    out += typeName(entry.first) + " " +
           std::to_string(counts.byType[static_cast<std::size_t>(entry.first)]) + "\n";
  }
  out += "records " + std::to_string(counts.records) + "\n";
  out += "lines " + std::to_string(counts.lines) + "\n";
}

}  // namespace

void appendCounts(std::string& out, RecordFormat format, const std::string& title,
                  const Counts& counts) {
  appendCountsBlock(out, format, title, false, counts);
}

void appendTotals(std::string& out, RecordFormat format, const Counts& counts) {
  // The empty title leaves out the file heading, or the "file" key in JSON; the flag alone marks
  // the block as totals.
  appendCountsBlock(out, format, std::string(), true, counts);
}

}  // namespace bootrom_classify
