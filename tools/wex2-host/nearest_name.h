// The known name nearest to a word that is not one, for "did you mean" in a message:
// a mistyped name or one in the wrong case finds its name, a word unlike every name
// finds none.
//
//   nearestName("initmodule", {"initModule", "stopModule"})   // "initModule"
//   nearestName("frobnicate", {"phase", "query"})             // nothing
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace wex2host {

std::optional<std::string> nearestName(const std::string& word,
                                       const std::vector<std::string>& known);

// "; did you mean 'NAME'?" for the nearest name, or nothing when there is none.
std::string didYouMean(const std::string& word, const std::vector<std::string>& known);

}  // namespace wex2host
