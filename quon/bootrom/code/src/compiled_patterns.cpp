#include "compiled_patterns.h"

#include <stdexcept>

#include "bootrom.h"
#include "pattern_prefix.h"

namespace zib::telvik::quon {

const CompiledPatterns& CompiledPatterns::instance() {
  static const CompiledPatterns patterns;
  return patterns;
}

CompiledPatterns::CompiledPatterns() {
  if (Bootrom::messagePatterns.size() > 32) {
    throw std::length_error("CompiledPatterns: more patterns than candidate bits");
  }
  for (const auto& [type, text] : Bootrom::messagePatterns) {
    const std::uint32_t bit = std::uint32_t{1} << entries.size();
    entries.push_back(Entry{type, boost::regex(text), leadingTexts(text)});
    for (const std::string& leading : entries.back().leadingTexts) {
      if (leading.empty()) {
        emptyLineCandidates |= bit;
        for (std::uint32_t& candidates : byFirstByte) candidates |= bit;
      } else {
        byFirstByte[static_cast<unsigned char>(leading[0])] |= bit;
      }
    }
  }
}

bool CompiledPatterns::beginsWithLeadingText(const Entry& entry, std::string_view line) {
  for (const std::string& leading : entry.leadingTexts) {
    if (line.substr(0, leading.size()) == leading) return true;
  }
  return false;
}

}  // namespace zib::telvik::quon
