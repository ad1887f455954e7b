// --engine: the engine's name in a capture's path, by a Boost regular expression searched
// in the path as the run names it: its group named "engine" when it has one, else the
// whole match. No expression or no match: not known. The name is kept as well-formed
// UTF-8, as every text of the summary.
//
//   const EngineNames engines(options.engine);
//   capture.engine = engines.of(capture.name);   // "ENG-0042" of "fleet/ENG-0042/a.log"
#pragma once

#include <optional>
#include <string>

#include <boost/regex.hpp>

namespace bootrom_classify {

class EngineNames {
 public:
  // Throws boost::regex_error when `expression` is not a valid one.
  explicit EngineNames(const std::string& expression);
  bool wanted() const { return pattern.has_value(); }
  std::optional<std::string> of(const std::string& path) const;

 private:
  std::optional<boost::regex> pattern;
};

}  // namespace bootrom_classify
