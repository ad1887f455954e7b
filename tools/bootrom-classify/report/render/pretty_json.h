// PrettyJson writes the download report's JSON (json_report.h) into a string laid out as
// nlohmann's dump(2) lays out a whole document, so that a document written in pieces,
// each by a writer of its own (on several threads), has the bytes of the one document
// dumped whole. A value follows key() in an object and item() in an array. The writer of
// a piece starts from the nesting that the piece before it left (nesting()).
//
//   std::string text;
//   PrettyJson json(text);
//   json.object();
//   json.key("verdict").string("failed");
//   json.key("files").array();
//   json.item().number(3);
//   json.close();
//   json.close();   // {"verdict": "failed", "files": [3]} laid out as dump(2)
//
// It writes the values itself rather than building an nlohmann::json of each session and
// dumping it: on the long report of bench/download_report_bench (Report/long_html, 20,000
// sessions) the JSON report took 3.7 times the page's time with this writer and 15 times
// with an ordered_json per session dumped and re-indented, about 4 times slower, in the
// same runs. Numbers go through decimal_text.h, strings through appendJsonString
// (json_string.h: nlohmann's own escaping, without a value per string), reals through
// nlohmann's dump.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decimal_text.h"
#include "json_string.h"

namespace bootrom_classify {

class PrettyJson {
 public:
  // The containers open around the next value, outermost first.
  struct Level {
    char closer;  // '}' or ']'
    bool filled;  // holds a member already
  };
  using Nesting = std::vector<Level>;

  explicit PrettyJson(std::string& out, Nesting open = {}) : out(out), open(std::move(open)) {}

  const Nesting& nesting() const { return open; }
  // Whether the innermost open container holds a member already.
  void filled(bool members) { open.back().filled = members; }

  PrettyJson& key(const char* name) {
    next();
    out += '"';
    out += name;  // the report's own keys, which need no escaping
    out += "\": ";
    return *this;
  }
  PrettyJson& item() {
    next();
    return *this;
  }

  void object() { begin('}'); }
  void array() { begin(']'); }
  void close() {
    const Level level = open.back();
    open.pop_back();
    if (level.filled) newLine();
    out += level.closer;
  }

  void null() { out += "null"; }
  template <typename Integer>
  void number(Integer value) {
    appendNumber(out, value);
  }
  void boolean(bool value) { out += value ? "true" : "false"; }
  // nlohmann's shortest form ("36001.5", "1e+21", "null" when not finite).
  void real(double value);
  void string(std::string_view text) { appendJsonString(out, text); }

 private:
  void begin(char closer) {
    out += closer == '}' ? '{' : '[';
    open.push_back({closer, false});
  }
  void next() {
    if (open.empty()) return;
    out += open.back().filled ? ",\n" : "\n";
    open.back().filled = true;
    out.append(2 * open.size(), ' ');
  }
  void newLine() {
    out += '\n';
    out.append(2 * open.size(), ' ');
  }

  std::string& out;
  Nesting open;
};

}  // namespace bootrom_classify
