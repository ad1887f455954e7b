#include "duration_option.h"

#include <cctype>
#include <cstdint>
#include <utility>

namespace bootrom_classify {

std::optional<std::chrono::milliseconds> parseDuration(std::string_view text) {
  static const std::pair<std::string_view, std::int64_t> units[] = {
      {"ms", 1}, {"s", 1000}, {"m", 60 * 1000}, {"h", 60 * 60 * 1000}};
  std::size_t digits = 0;
  std::int64_t value = 0;
  const std::int64_t longest = std::chrono::milliseconds(kLongestDuration).count();
  for (; digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])); ++digits) {
    value = value * 10 + (text[digits] - '0');
    if (value > longest) return std::nullopt;  // before it could overflow
  }
  if (digits == 0 || value == 0) return std::nullopt;
  const std::string_view unit = text.substr(digits);
  for (const auto& [name, milliseconds] : units) {
    if (unit != name) continue;
    if (value > longest / milliseconds) return std::nullopt;
    return std::chrono::milliseconds(value * milliseconds);
  }
  return std::nullopt;
}

}  // namespace bootrom_classify
