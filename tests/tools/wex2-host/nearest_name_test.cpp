/*
 * Checks the answers to a mistyped word: nearestName gives the closest entry of a list, or nothing
 * for an unlike word, and didYouMean gives a phrase to append to an error message, or an empty
 * string.
 */
#include "nearest_name.h"

#include <gtest/gtest.h>

namespace {

using wex2host::didYouMean;

TEST(NearestName, FindsASlipOfCaseOrLetterAndNothingForAnUnlikeWord) {
  const std::vector<std::string> phases = {"initModule", "infraRegisterModule", "registerModule",
                                           "stopModule", "infraStopModule"};
  const std::vector<std::string> commands = {"phase", "phases", "subscribe", "query", "sleep"};
  struct Case {
    const char* word;
    // Refers to one of the two lists above, which outlive the table.
    const std::vector<std::string>& known;
    const char* suggestion;  // "" for none
  };
  const Case cases[] = {
      {"initmodule", phases, "initModule"},  // case only
      {"INITMODULE", phases, "initModule"},
      {"registerModul", phases, "registerModule"},  // a letter missing
      {"stopMdoule", phases, "stopModule"},         // two letters swapped
      {"infraStopModul", phases, "infraStopModule"},
      {"phse", commands, "phase"},
      {"phasess", commands, "phases"},
      {"sleeep", commands, "sleep"},
      {"frobnicate", commands, ""},
      {"jump", commands, ""},
      {"q", commands, ""},
      {"", commands, ""},
  };
  for (const auto& c : cases) {
    const auto found = wex2host::nearestName(c.word, c.known);
    // Neither list holds an empty name, so "" can stand for an absent result here.
    EXPECT_EQ(found.value_or(""), c.suggestion) << c.word;
  }
  EXPECT_EQ(didYouMean("initmodule", phases), "; did you mean 'initModule'?");
  EXPECT_EQ(didYouMean("jump", commands), "");
}

}  // namespace
