// How the download report's page (html_report.h) puts text and figures into its markup:
// text from the capture escaped for a text or an attribute, a path that may wrap at its
// slashes, a figure with one decimal, a name as a CSS class, a place as a tooltip says it.
//
//   out += "<td class=\"path\">" + breakableAtSlashes(file.path) + "</td>";
//   out += "<line x1=\"" + number(x) + "\" .../>";
#pragma once

#include <string>
#include <string_view>

#include "session.h"

namespace bootrom_classify::html {

// The markup characters of `text` as entities, a line feed as a character reference (so
// that a tooltip keeps its lines); other bytes as they are.
void escapeMarkup(std::string& out, std::string_view text);
// Text from the capture as HTML shows it, in a text or an attribute: control bytes as
// \xHH (see printable), markup characters as entities.
std::string escaped(std::string_view text);
// A long path may wrap after a slash, never inside a name.
std::string breakableAtSlashes(std::string_view path);
// One decimal, rounded as printf's "%.1f" rounds.
std::string number(double value);
// A name as a CSS class: "in progress" -> "in-progress".
std::string cssName(const char* name);
// Where something happened, as a tooltip says it: "line 12 (10:00:01.500)".
std::string where(const Point& point);

}  // namespace bootrom_classify::html
