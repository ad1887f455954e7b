#include "engine_names.h"

#include "capture_summary.h"

namespace bootrom_classify {

EngineNames::EngineNames(const std::string& expression) {
  if (!expression.empty()) pattern.emplace(expression);
}

std::optional<std::string> EngineNames::of(const std::string& path) const {
  boost::smatch match;
  if (!pattern || !boost::regex_search(path, match, *pattern)) return std::nullopt;
  const auto& named = match["engine"];
  return wellFormedUtf8((named.matched ? named : match[0]).str());
}

}  // namespace bootrom_classify
