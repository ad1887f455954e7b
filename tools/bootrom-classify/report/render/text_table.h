// A table for a terminal: a heading row and rows of cells, the first column (and any
// other said so) aligned left and the others right, each as wide as its widest cell (in characters
// of UTF-8), two blanks between columns. A cell may carry a colour that is not counted in its
// width.
//
//   TextTable table({"FILE", "UPLOADS"});
//   table.row({path, std::to_string(n)});
//   table.colour(1, kColourFailed);       // the last row's second cell
//   out += table.text("  ");              // each line indented by the prefix
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bootrom_classify {

class TextTable {
 public:
  explicit TextTable(std::vector<std::string> heading);
  void row(std::vector<std::string> cells);
  // Aligns `column` left, as the first (a text rather than a figure).
  void alignLeft(std::size_t column);
  // Colours cell `column` of the last row (an SGR sequence; empty: none).
  void colour(std::size_t column, const char* sgr);
  std::string text(const std::string& indent) const;
  bool empty() const { return rows.size() == 1; }

 private:
  struct Cell {
    std::string text;
    const char* sgr = nullptr;
  };
  std::vector<std::vector<Cell>> rows;  // the heading first
  std::vector<bool> left{true};         // by column: aligned left
};

}  // namespace bootrom_classify
