#include "pattern_prefix.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string_view>

namespace zib::telvik::quon {

namespace {

const std::vector<std::string> kAnyLine{std::string()};

bool isSpecial(char c) {
  return std::string_view(".[]{}()\\*+?|^$").find(c) != std::string_view::npos;
}

bool isQuantifier(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

// Reads the literal character at `pos` (plain, or a backslash before a character that
// is special or a slash) and moves past it; false where no literal stands.
bool readLiteral(const std::string& p, std::size_t& pos, char& literal) {
  if (pos >= p.size()) return false;
  if (p[pos] != '\\') {
    if (isSpecial(p[pos])) return false;
    literal = p[pos++];
    return true;
  }
  if (pos + 1 >= p.size() || !(isSpecial(p[pos + 1]) || p[pos + 1] == '/')) return false;
  literal = p[pos + 1];
  pos += 2;
  return true;
}

// The least number of times a quantifier at `pos` repeats its element: 1 for "+", n
// for a complete "{n}", "{n,}" or "{n,m}"; 0 for anything that allows the element to be
// absent or that is not read with certainty (Boost takes an incomplete brace literally).
std::size_t leastRepeats(const std::string& p, std::size_t pos) {
  if (p[pos] == '+') return 1;
  if (p[pos] != '{') return 0;
  auto digitAt = [&p](std::size_t i) {
    return i < p.size() && std::isdigit(static_cast<unsigned char>(p[i]));
  };
  std::size_t i = pos + 1, n = 0;
  if (!digitAt(i)) return 0;
  for (; digitAt(i); ++i)
    n = std::min<std::size_t>(n * 10 + static_cast<std::size_t>(p[i] - '0'), 64);
  if (i < p.size() && p[i] == ',') {
    for (++i; digitAt(i); ++i) {
    }
  }
  return i < p.size() && p[i] == '}' ? n : 0;  // more than 64 repeats gain the test nothing
}

// Reads a leading "(?:A|B|...)" whose alternatives are plain literals.
bool readLeadingAlternatives(const std::string& p, std::size_t& pos,
                             std::vector<std::string>& texts) {
  if (p.compare(0, 3, "(?:") != 0) return true;  // no group: one empty text to extend
  pos = 3;
  texts.assign(1, std::string());
  char c = 0;
  while (pos < p.size() && p[pos] != ')') {
    if (p[pos] == '|') {
      texts.emplace_back();
      ++pos;
    } else if (readLiteral(p, pos, c)) {
      texts.back() += c;
    } else {
      return false;
    }
  }
  if (pos >= p.size()) return false;
  ++pos;  // the closing parenthesis
  return pos >= p.size() || !isQuantifier(p[pos]);
}

}  // namespace

std::vector<std::string> leadingTexts(const std::string& pattern) {
  // An alternation anywhere past the leading group could offer a different beginning.
  const std::size_t afterGroup = pattern.compare(0, 3, "(?:") == 0 ? pattern.find(')') : 0;
  if (afterGroup == std::string::npos || pattern.find('|', afterGroup) != std::string::npos) {
    return kAnyLine;
  }
  std::size_t pos = 0;
  std::vector<std::string> texts{std::string()};
  if (!readLeadingAlternatives(pattern, pos, texts)) return kAnyLine;

  std::string common;
  char c = 0;
  while (readLiteral(pattern, pos, c)) {
    if (pos < pattern.size() && isQuantifier(pattern[pos])) {
      common.append(leastRepeats(pattern, pos), c);
      break;  // how many more follow is not known
    }
    common += c;
  }
  for (std::string& text : texts) text += common;
  return texts;
}

}  // namespace zib::telvik::quon
