// FrameColumns measures and cuts the rows of the live view (live_frame.h) in terminal
// columns: an escape sequence takes none, a character what the terminal gives it
// (LiveStyle::columnsOf; a byte of broken UTF-8 shows as one replacement character), so
// that no row of a frame is wider than the terminal.
//
//   const FrameColumns columns(style);
//   row = columns.fit(row, width);                    // colours reset when cut
//   name = "..." + columns.tail(name, width - 3);     // the end of a long path
#pragma once

#include <cstddef>
#include <string>

#include "live_frame.h"

namespace bootrom_classify {

class FrameColumns {
 public:
  explicit FrameColumns(const LiveStyle& style) : columnsOf(style.columnsOf) {}

  std::size_t of(const std::string& text) const;
  // `text` cut to `width` columns (escape sequences kept whole, colours reset when cut).
  std::string fit(const std::string& text, std::size_t width) const;
  // The last characters of `text` (which holds no escape sequence) that fit in `width`.
  std::string tail(const std::string& text, std::size_t width) const;

 private:
  // Calls visit(from, bytes, columns, escape) for each escape sequence and character of
  // `text` until it returns false.
  template <typename Visit>
  void eachPiece(const std::string& text, Visit&& visit) const;

  int (*columnsOf)(char32_t);
};

}  // namespace bootrom_classify
