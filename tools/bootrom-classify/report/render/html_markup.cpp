/*
 * Turns text and figures into pieces for the page's markup. Text from the capture goes through
 * printable first and has its markup characters escaped second; where() gives plain text, which
 * its callers still have to escape.
 */
#include "html_markup.h"

#include <algorithm>
#include <charconv>

#include "report_phrases.h"

namespace bootrom_classify::html {

void escapeMarkup(std::string& out, std::string_view text) {
  std::size_t from = 0;
  // Copies the stretches between special characters whole: for a&b it appends a, then the entity,
  // and the append after the loop adds b.
  for (std::size_t at; (at = text.find_first_of("&<>\"'\n", from)) != std::string::npos;
       from = at + 1) {
    out.append(text, from, at - from);
    switch (text[at]) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\n':
        out += "&#10;";
        break;
      default:
        out += "&#39;";
    }
  }
  out.append(text.substr(from));
}

std::string escaped(std::string_view text) {
  std::string out;
  escapeMarkup(out, printable(text));
  return out;
}

std::string breakableAtSlashes(std::string_view path) {
  std::string out = escaped(path);
  // Runs after escaping, or the inserted tag would be escaped too. The step of 6 passes the slash
  // and the five characters just put in.
  for (std::size_t at = out.find('/'); at != std::string::npos; at = out.find('/', at + 6)) {
    out.insert(at + 1, "<wbr>");
  }
  return out;
}

std::string number(double value) {
  char text[32];
  return std::string(
      text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1).ptr);
}

std::string cssName(const char* name) {
  std::string out(name);
  std::replace(out.begin(), out.end(), ' ', '-');
  return out;
}

std::string where(const Point& point) {
  std::string text = "line " + std::to_string(point.line);
  if (!point.time.empty()) text += " (" + shownTime(point.time) + ")";
  return text;
}

}  // namespace bootrom_classify::html
