// One `expect` line of a scenario: what the happenings reported since the previous run
// of expect lines must include, or how the run must end.
//
//   expect update A true      expect query false     expect fatal "Already subscribed"
//   expect phase initModule   expect nothing         expect unloaded | expect kept
//
// A run of expect lines is checked in the order written against one window of
// happenings, each expectation looking after the happening the one before it matched.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "happening.h"

namespace wex2host {

struct Expectation {
  enum class Kind { Update, Query, Fatal, Phase, Nothing, Unloaded, Kept };
  Kind kind{};
  std::string subject;  // the observer's id, the fatal text sought, the phase's name
  bool value = false;   // the update's or the query's value
};

// The names that may follow "expect", in the order --help lists them.
const std::vector<std::string>& expectationNames();

// Whether the expectation is about the end of the run (unloaded, kept), checked once the
// host knows whether it unloads the module.
bool isAboutTheEnd(const Expectation& expectation);

// As a message names it: "update A true", "fatal \"Already subscribed\"", "nothing".
std::string describe(const Expectation& expectation);

// Looks for the expectation in window[from...]. When it is met, the index the next
// expectation looks from: after the matching happening ("nothing": `from` itself, as
// it matched none); otherwise nothing. Not for expectations about the end.
std::optional<std::size_t> findMet(const Expectation& expectation,
                                   const std::vector<Happening>& window, std::size_t from);

}  // namespace wex2host
