/*
 * Splits a row into escape sequences and characters, and measures or cuts it by the columns these
 * take. One walk, eachPiece(), finds the boundaries for of(), fit() and tail(), so the three agree
 * on widths and no cut falls inside a sequence or a UTF-8 character. The walk goes from the front,
 * since that is where boundaries can be told; tail() therefore records the pieces first and then
 * goes through them backwards.
 */
#include "frame_columns.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "sgr_colours.h"
#include "utf8_text.h"

namespace bootrom_classify {

// The pieces follow one another without gaps and cover the whole text, so a visitor can copy byte
// ranges or keep start offsets. The return value of `visit` is what stops the walk early: fit()
// uses that, while of() and tail() return true throughout.
template <typename Visit>
void FrameColumns::eachPiece(const std::string& text, Visit&& visit) const {
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\x1b') {
      std::size_t end = i;
      // A sequence ends at a byte from '@' to '~', but '[' lies in that range too and opens the
      // parameters, so it is passed over. For ESC[31m the scan stops at 'm', index 4, and the
      // piece is 5 bytes long.
      while (end < text.size() && !(text[end] >= '@' && text[end] <= '~' && text[end] != '[')) {
        ++end;
      }
      // Takes in the final byte. For a sequence that the text breaks off, `end` is already the
      // size, and the minimum keeps the piece inside the text.
      end = std::min(end + 1, text.size());
      if (!visit(i, end - i, 0, true)) return;
      i = end;
      continue;
    }
    const Utf8Character character = utf8CharacterAt(text, i);
    // Broken UTF-8, or a style without a `columnsOf` function, counts as one column. A negative
    // width is raised to 0 before the cast, as it would otherwise become a huge unsigned number.
    const std::size_t columns =
        character.wellFormed && columnsOf
            ? static_cast<std::size_t>(std::max(0, columnsOf(character.codePoint)))
            : 1;
    if (!visit(i, character.length, columns, false)) return;
    i += character.length;
  }
}

std::size_t FrameColumns::of(const std::string& text) const {
  std::size_t count = 0;
  eachPiece(text, [&](std::size_t, std::size_t, std::size_t columns, bool) {
    count += columns;
    return true;
  });
  return count;
}

// Text that fits is returned unchanged, with no colour reset added. Otherwise pieces are kept up
// to the first that would pass `width`: with width 3, "ab" followed by a character of two columns
// gives "ab", and a narrower character further on is not used to fill the gap.
std::string FrameColumns::fit(const std::string& text, std::size_t width) const {
  if (of(text) <= width) return text;
  std::string out;
  std::size_t count = 0;
  bool painted = false;
  eachPiece(text, [&](std::size_t from, std::size_t bytes, std::size_t columns, bool escape) {
    // Pieces of no columns still pass when the row is exactly full, so an escape sequence or a
    // combining mark right after the last character stays with it.
    if (count + columns > width) return false;
    count += columns;
    painted = painted || escape;
    out.append(text, from, bytes);
    return true;
  });
  // The cut may have dropped the sequence that ended a colour, so a reset follows whenever a
  // sequence was kept, even if that one was itself a reset. It adds bytes but no columns.
  if (painted) out += kColourReset;
  return out;
}

// Adds up columns from the end until the next piece would pass `width`. For "abcde" and width 2 it
// takes 'e' and 'd', so `start` is 3 and the result is "de".
std::string FrameColumns::tail(const std::string& text, std::size_t width) const {
  std::vector<std::pair<std::size_t, std::size_t>> pieces;  // where each starts, its columns
  eachPiece(text, [&](std::size_t from, std::size_t, std::size_t columns, bool) {
    pieces.emplace_back(from, columns);
    return true;
  });
  // Starting at the end of the text makes the result empty when not even the last character fits;
  // substr() accepts an offset equal to the size.
  std::size_t start = text.size(), used = 0;
  for (auto it = pieces.rbegin(); it != pieces.rend() && used + it->second <= width; ++it) {
    used += it->second;
    start = it->first;
  }
  return text.substr(start);
}

}  // namespace bootrom_classify
