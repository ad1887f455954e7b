#include "pattern_prefilter.h"

#include <algorithm>
#include <stdexcept>

#include "pattern_literals.h"

namespace zib::telvik::quon {

PatternPrefilter::PatternPrefilter(const std::vector<std::string>& patterns) {
  if (patterns.size() > 32) {
    throw std::length_error("PatternPrefilter: more patterns than candidate bits");
  }
  for (const std::string& pattern : patterns) {
    FixedTexts fixed{leadingTexts(pattern), requiredText(pattern)};
    // Every leading text holding the required text already proves it.
    if (std::all_of(fixed.leading.begin(), fixed.leading.end(), [&fixed](const std::string& l) {
          return l.find(fixed.required) != std::string::npos;
        })) {
      fixed.required.clear();
    }
    texts.push_back(std::move(fixed));
    addMasks(texts.size() - 1);
  }
}

void PatternPrefilter::addMasks(std::size_t index) {
  const std::uint32_t bit = std::uint32_t{1} << index;
  for (const std::string& leading : texts[index].leading) {
    for (std::size_t p = 0; p < kMaskedBytes; ++p) {
      if (p < leading.size()) {
        byByte[p][static_cast<unsigned char>(leading[p])] |= bit;
      } else {
        for (std::uint32_t& mask : byByte[p]) mask |= bit;
      }
      if (leading.size() <= p) fitsIn[p] |= bit;
    }
  }
}

bool PatternPrefilter::hasFixedTexts(std::size_t i, std::string_view line) const {
  const FixedTexts& fixed = texts[i];
  const bool leads = std::any_of(
      fixed.leading.begin(), fixed.leading.end(),
      [line](const std::string& leading) { return line.substr(0, leading.size()) == leading; });
  return leads && (fixed.required.empty() || line.find(fixed.required) != std::string_view::npos);
}

}  // namespace zib::telvik::quon
