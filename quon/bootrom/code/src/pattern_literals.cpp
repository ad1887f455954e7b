#include "pattern_literals.h"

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

// Moves past a bracket expression that starts at `pos`; false if it does not end.
bool skipSet(const std::string& p, std::size_t& pos) {
  ++pos;
  if (pos < p.size() && p[pos] == '^') ++pos;
  if (pos < p.size() && p[pos] == ']') ++pos;  // a leading bracket stands for itself
  while (pos < p.size()) {
    if (p[pos] == ']') {
      ++pos;
      return true;
    }
    if (p[pos] == '[' && pos + 1 < p.size() &&
        std::string_view(":.=").find(p[pos + 1]) != std::string_view::npos) {
      const std::size_t close = p.find(std::string{p[pos + 1], ']'}, pos + 2);
      if (close == std::string::npos) return false;
      pos = close + 2;
    } else {
      pos += p[pos] == '\\' ? 2 : 1;
    }
  }
  return false;
}

// Moves past a complete "{n}", "{n,}" or "{n,m}" at `pos`.
bool skipBraces(const std::string& p, std::size_t& pos) {
  std::size_t i = pos + 1;
  const std::size_t digitsFrom = i;
  while (i < p.size() && std::isdigit(static_cast<unsigned char>(p[i]))) ++i;
  if (i == digitsFrom) return false;
  if (i < p.size() && p[i] == ',') {
    for (++i; i < p.size() && std::isdigit(static_cast<unsigned char>(p[i]));) ++i;
  }
  if (i >= p.size() || p[i] != '}') return false;
  pos = i + 1;
  return true;
}

// Escapes that stand for one class or assertion and nothing more.
bool isPlainEscape(char c) {
  return std::string_view("dDwWsSbB<>AzZ`'G").find(c) != std::string_view::npos;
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

std::string requiredText(const std::string& p) {
  std::string best, run;
  auto endRun = [&] {
    if (run.size() > best.size()) best = run;
    run.clear();
  };
  int depth = 0;
  for (std::size_t pos = 0; pos < p.size();) {
    // One element: is it a literal character, and which?
    bool literal = false;
    char c = p[pos];
    if (c == '\\') {
      if (pos + 1 >= p.size()) return "";
      c = p[pos + 1];
      pos += 2;
      literal = isSpecial(c) || c == '/';
      if (!literal && !isPlainEscape(c)) return "";  // \Q, \x41, \1 ... change what follows
    } else if (c == '[') {
      if (!skipSet(p, pos)) return "";
    } else if (c == '(') {
      const bool plainGroup = p.compare(pos, 3, "(?:") == 0;
      if (!plainGroup && p.compare(pos, 2, "(?") == 0) return "";  // flags, look-arounds
      ++depth;
      pos += plainGroup ? 3 : 1;
    } else if (c == ')') {
      if (depth-- == 0) return "";
      ++pos;
    } else if (c == '|') {
      if (depth == 0) return "";  // another alternative for the whole line
      ++pos;
    } else if (c == '{') {
      return "";
    } else {
      literal = !isSpecial(c);
      ++pos;
    }
    // A repeat makes the element optional or of unknown count.
    bool repeated = false;
    while (pos < p.size() && isQuantifier(p[pos])) {
      if (p[pos] != '{') {
        ++pos;
      } else if (!skipBraces(p, pos)) {
        return "";  // Boost would read the brace as a literal: too unsure
      }
      repeated = true;
    }
    if (literal && !repeated && depth == 0) {
      run += c;
    } else {
      endRun();
    }
  }
  endRun();
  return depth == 0 ? best : "";
}

}  // namespace zib::telvik::quon
