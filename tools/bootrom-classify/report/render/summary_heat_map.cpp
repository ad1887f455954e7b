#include "summary_heat_map.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "few_sessions.h"
#include "html_markup.h"
#include "summary_day_tables.h"
#include "summary_phrases.h"

namespace bootrom_classify {

namespace {

using html::escaped;
using html::number;

// A failure rate's colour: green at none, through yellow, red at half or more.
std::string rateColour(const FileDayStats& stats) {
  const double rate = static_cast<double>(stats.failed) / static_cast<double>(stats.uploads);
  const double hue = 130.0 * (1.0 - std::min(1.0, rate * 2.0));
  return "hsl(" + number(hue) + ",65%," + (stats.failed == 0 ? "82" : "66") + "%)";
}

std::string cell(const std::string& day, const std::string& path, const FileDayStats* stats) {
  if (stats == nullptr) return "<td class=\"none\"></td>";
  const bool few = tooFewToCompare(stats->uploads);
  const std::string title = day + " " + path + ": " + std::to_string(stats->failed) + " of " +
                            std::to_string(stats->uploads) + " failed (" +
                            percentText(stats->failed, stats->uploads) + ")" +
                            (few ? "; " + fewUploadsNote() : "");
  return std::string("<td class=\"") + (few ? "few" : "cell") +
         "\" style=\"background-color:" + rateColour(*stats) + "\" title=\"" + escaped(title) +
         "\">" + std::to_string(stats->uploads) + "</td>";
}

}  // namespace

std::string fileDayHeatMap(const std::vector<FileDayRow>& rows) {
  if (rows.empty()) return "";
  // The latest days, and the files that failed most on them.
  std::set<std::string> allDays;
  for (const FileDayRow& row : rows) allDays.insert(row.day);
  std::vector<std::string> days(allDays.begin(), allDays.end());
  const bool cutDays = days.size() > kHeatMapDays;
  if (cutDays) days.erase(days.begin(), days.end() - static_cast<std::ptrdiff_t>(kHeatMapDays));
  std::map<std::string, FileDayStats> byFile;
  std::map<std::pair<std::string, std::string>, const FileDayStats*> cells;
  for (const FileDayRow& row : rows) {
    if (row.day < days.front()) continue;
    byFile[row.path] += row.stats;
    cells[{row.path, row.day}] = &row.stats;
  }
  std::vector<std::pair<std::string, FileDayStats>> files(byFile.begin(), byFile.end());
  std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
    return std::make_tuple(a.second.failed, a.second.uploads) >
           std::make_tuple(b.second.failed, b.second.uploads);
  });
  const bool cutFiles = files.size() > kHeatMapFiles;
  if (cutFiles) files.resize(kHeatMapFiles);

  std::string out =
      "<figure id=\"heat-map\"><figcaption>Failure rate of each firmware file by "
      "day (UTC)</figcaption><div class=\"heat-scroll\"><table class=\"heat\">"
      "<thead><tr><th></th>";
  for (const std::string& day : days) {
    out += "<th title=\"" + escaped(day) + "\">" + escaped(day.size() == 10 ? day.substr(5) : day) +
           "</th>";
  }
  out += "</tr></thead><tbody>";
  for (const auto& [path, total] : files) {
    out += "<tr><th class=\"path\" title=\"" + escaped(path) + "\">" + escaped(path) + "</th>";
    for (const std::string& day : days) {
      const auto found = cells.find({path, day});
      out += cell(day, path, found == cells.end() ? nullptr : found->second);
    }
    out += "</tr>";
  }
  out +=
      "</tbody></table></div><p class=\"legend\">Each cell: the file's uploads that day, its "
      "colour the share that failed (green none, red half or more). Hatched: fewer than " +
      std::to_string(kFewestSessionsToCompare) + " uploads, too few to compare.";
  if (cutDays) out += " The latest " + std::to_string(kHeatMapDays) + " days;";
  if (cutFiles) out += " The " + std::to_string(kHeatMapFiles) + " files that failed most;";
  if (cutDays || cutFiles) out += " every cell is in the table.";
  return out + "</p></figure>";
}

}  // namespace bootrom_classify
