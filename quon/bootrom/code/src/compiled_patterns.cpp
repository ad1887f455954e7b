/*
 * Matching narrows in three steps: candidates ANDs bit masks over the first bytes of a line,
 * hasFixedTexts compares the full literals, and only the survivors reach the regular expression.
 * The constructor fills the entries and masks together, and bit i always means entries[i].
 */
#include "compiled_patterns.h"

#include <algorithm>
#include <stdexcept>

#include "bootrom.h"
#include "pattern_literals.h"
#include "per_thread.h"
#include "record_view.h"

namespace zib::telvik::quon {

const CompiledPatterns& CompiledPatterns::instance() {
  // Compiling the thirteen patterns takes a tenth to a fifth of a millisecond, once per
  // thread: as long as classifying some hundreds of lines.
  return PerThread<CompiledPatterns>::mine().value;
}

CompiledPatterns::CompiledPatterns() {
  if (Bootrom::messagePatterns.size() > 32) {
    throw std::length_error("CompiledPatterns: more patterns than candidate bits");
  }
  for (const auto& [type, text] : Bootrom::messagePatterns) {
    Entry entry{type, boost::regex(text), leadingTexts(text), requiredText(text)};
    if (entry.expression.mark_count() > RecordView::kMaxSubmatches) {
      throw std::length_error("CompiledPatterns: a pattern has more groups than a RecordView");
    }
    // Every leading text holding the required text already proves it.
    if (std::all_of(entry.leadingTexts.begin(), entry.leadingTexts.end(),
                    [&entry](const std::string& leading) {
                      return leading.find(entry.requiredText) != std::string::npos;
                    })) {
      // An empty text makes hasFixedTexts skip the search. For "(?:DLM|EXT),DEEPSLEEP IN" the
      // required ",DEEPSLEEP IN" lies in both leading texts, so it is cleared.
      entry.requiredText.clear();
    }
    entries.push_back(std::move(entry));
    // The entry must already be stored, as addMasks reads it by index.
    addMasks(entries.size() - 1);
  }
}

void CompiledPatterns::addMasks(std::size_t index) {
  const std::uint32_t bit = std::uint32_t{1} << index;
  for (const std::string& leading : entries[index].leadingTexts) {
    for (std::size_t p = 0; p < kMaskedBytes; ++p) {
      if (p < leading.size()) {
        byByte[p][static_cast<unsigned char>(leading[p])] |= bit;
      } else {
        // Past its end a leading text allows any byte: "ECODE,E" has seven, so position 7 accepts
        // all 256 values.
        for (std::uint32_t& mask : byByte[p]) mask |= bit;
      }
      if (leading.size() <= p) fitsIn[p] |= bit;
    }
  }
}

std::uint32_t CompiledPatterns::candidates(std::string_view line) const {
  std::uint32_t bits = ~std::uint32_t{0};
  const std::size_t masked = std::min(line.size(), kMaskedBytes);
  for (std::size_t p = 0; p < masked && bits != 0; ++p) {
    bits &= byByte[p][static_cast<unsigned char>(line[p])];
  }
  // A short line must also have room for a leading text: "DLM" passes three byte masks, but
  // fitsIn[3] rules out the longer "DLM," texts.
  if (line.size() < kMaskedBytes) bits &= fitsIn[line.size()];
  return bits;
}

// The masks judge each position alone, so a line starting "DXT," can mix "DLM," and "EXT," and
// pass them; the whole text is compared here.
bool CompiledPatterns::hasFixedTexts(const Entry& entry, std::string_view line) {
  const bool leads = std::any_of(
      entry.leadingTexts.begin(), entry.leadingTexts.end(),
      [line](const std::string& leading) { return line.substr(0, leading.size()) == leading; });
  return leads &&
         (entry.requiredText.empty() || line.find(entry.requiredText) != std::string_view::npos);
}

// `bits` must not be 0, or the loop would never end; forEachMatch stops before that. For binary
// 1100 the result is 2.
std::size_t CompiledPatterns::lowestBit(std::uint32_t bits) {
  std::size_t index = 0;
  while ((bits & 1u) == 0) {
    bits >>= 1;
    ++index;
  }
  return index;
}

}  // namespace zib::telvik::quon
