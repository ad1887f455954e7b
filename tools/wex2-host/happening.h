// What the module did during a run that a scenario's expectations may name: a phase
// confirmed (or not), an observer told a value, a query answered, a fatal diagnostic.
// The reporter keeps them in the order it wrote them.
#pragma once

#include <string>

namespace wex2host {

struct Happening {
  enum class Kind { Phase, Update, Query, Fatal };
  Kind kind{};
  std::string subject;  // the phase's name, the observer's id, the fatal diagnostic's message
  bool value = false;   // the update's or the query's value; for a phase, confirmed
};

// The happening as a failed expectation's message shows it: "update A true".
std::string describe(const Happening& happening);

}  // namespace wex2host
