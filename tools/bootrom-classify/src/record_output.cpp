#include "record_output.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "bootrom.h"

namespace bootrom_classify {

using zib::telvik::quon::Bootrom;
using zib::telvik::quon::MessageType;
using zib::telvik::quon::ParsedMessage;

namespace {

using Json = nlohmann::ordered_json;

const auto typeName = &Bootrom::typeName;

void appendQuoted(std::string& out, const std::string& text) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte >= 0x7f) {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

void appendJson(std::string& out, const Json& object) {
  out += object.dump(-1, ' ', false, Json::error_handler_t::replace);
  out += '\n';
}

}  // namespace

void appendRecord(std::string& out, Format format, const Origin& origin,
                  const ParsedMessage& record) {
  if (format == Format::Jsonl) {
    Json object;
    if (!origin.file.empty()) object["file"] = origin.file;
    object["line"] = origin.line;
    if (!origin.time.empty()) object["time"] = origin.time;
    object["type"] = typeName(record.type);
    object["submatches"] = Json::array();
    for (const std::string& s : record.submatches) object["submatches"].push_back(s);
    object["succeeded"] = record.succeeded;
    object["failed"] = record.failed;
    appendJson(out, object);
    return;
  }
  if (!origin.time.empty()) {
    out += origin.time;
    out += ' ';
  }
  if (!origin.file.empty()) out += origin.file + ":";
  out += std::to_string(origin.line) + ": " + typeName(record.type);
  for (const std::string& s : record.submatches) {
    out += ' ';
    appendQuoted(out, s);
  }
  if (record.succeeded || record.failed) {
    out += record.succeeded && record.failed ? " [ok,failed]"
           : record.succeeded                ? " [ok]"
                                             : " [failed]";
  }
  out += '\n';
}

void Counts::add(MessageType type) {
  const auto index = static_cast<std::size_t>(type);
  if (index < byType.size()) ++byType[index];
  ++records;
}

Counts& Counts::operator+=(const Counts& other) {
  for (std::size_t i = 0; i < byType.size(); ++i) byType[i] += other.byType[i];
  records += other.records;
  lines += other.lines;
  return *this;
}

void appendCounts(std::string& out, Format format, const std::string& title, const Counts& counts) {
  if (format == Format::Jsonl) {
    Json object;
    if (!title.empty()) object["file"] = title;
    object["lines"] = counts.lines;
    object["records"] = counts.records;
    Json& types = object["types"] = Json::object();
    for (const auto& entry : Bootrom::messagePatterns) {
      types[typeName(entry.first)] = counts.byType[static_cast<std::size_t>(entry.first)];
    }
    appendJson(out, object);
    return;
  }
  if (!title.empty()) out += "==> " + title + " <==\n";
  for (const auto& entry : Bootrom::messagePatterns) {
    out += typeName(entry.first) + " " +
           std::to_string(counts.byType[static_cast<std::size_t>(entry.first)]) + "\n";
  }
  out += "records " + std::to_string(counts.records) + "\n";
  out += "lines " + std::to_string(counts.lines) + "\n";
}

std::uint64_t countLines(const std::string& text) {
  const auto feeds = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  return feeds + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

}  // namespace bootrom_classify
