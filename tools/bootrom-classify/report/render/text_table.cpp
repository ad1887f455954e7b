/*
 * Collects rows of cells and lays them out only in text(), because a column's width is known once
 * its widest cell is in. Rows may differ in length, and the widths grow to the longest one.
 * colour() acts on the row added last, so it has to come before the next row().
 */
#include "text_table.h"

#include <algorithm>

#include "sgr_colours.h"

namespace bootrom_classify {

namespace {

std::size_t widthOf(const std::string& text) {
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped, so a two-byte "é"
  // counts as 1.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

TextTable::TextTable(std::vector<std::string> heading) {
  std::vector<Cell> cells;
  for (std::string& text : heading) cells.push_back({std::move(text)});
  rows.push_back(std::move(cells));
}

void TextTable::row(std::vector<std::string> cells) {
  std::vector<Cell> row;
  for (std::string& text : cells) row.push_back({std::move(text)});
  rows.push_back(std::move(row));
}

void TextTable::alignLeft(std::size_t column) {
  if (left.size() <= column) left.resize(column + 1, false);
  left[column] = true;
}

void TextTable::colour(std::size_t column, const char* sgr) {
  if (column < rows.back().size()) rows.back()[column].sgr = sgr;
}

std::string TextTable::text(const std::string& indent) const {
  std::vector<std::size_t> widths;
  for (const std::vector<Cell>& row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t i = 0; i < row.size(); ++i) {
      widths[i] = std::max(widths[i], widthOf(row[i].text));
    }
  }
  std::string out;
  for (const std::vector<Cell>& row : rows) {
    std::string line = indent;
    for (std::size_t i = 0; i < row.size(); ++i) {
      // Cannot wrap below zero, since widths[i] is the maximum over this same column.
      const std::string pad(widths[i] - widthOf(row[i].text), ' ');
      const bool leftAligned = i < left.size() && left[i];
      if (i > 0) line += "  ";
      if (!leftAligned) line += pad;
      // The sequences are added here, after the padding was worked out, so they do not shift the
      // columns.
      if (row[i].sgr != nullptr && *row[i].sgr != '\0') {
        line += row[i].sgr;
        line += row[i].text;
        line += kColourReset;
      } else {
        line += row[i].text;
      }
      if (leftAligned) line += pad;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

}  // namespace bootrom_classify
