#include "expectation.h"

#include <gtest/gtest.h>

namespace {

using namespace wex2host;
using K = Expectation::Kind;
using H = Happening::Kind;

// A window as a run reports it: a phase, two updates, a fatal diagnostic, a query.
const std::vector<Happening> kWindow = {
    {H::Phase, "connectModule", true},                             // 0
    {H::Update, "A", true},                                        // 1
    {H::Fatal, "Already subscribed: the call is ignored", false},  // 2
    {H::Update, "B", false},                                       // 3
    {H::Phase, "stopModule", false},                               // 4: not confirmed
    {H::Query, "", true},                                          // 5
};

TEST(Expectation, IsMetByAMatchingHappeningAtOrAfterWhereItLooks) {
  struct Case {
    Expectation expectation;
    std::size_t from;
    std::optional<std::size_t> next;  // where the next expectation looks; none: not met
  };
  const Case cases[] = {
      {{K::Update, "A", true}, 0, 2},
      {{K::Update, "A", true}, 2, std::nullopt},   // before where it looks
      {{K::Update, "A", false}, 0, std::nullopt},  // another value
      {{K::Update, "B", false}, 0, 4},
      {{K::Fatal, "Already subscribed", false}, 0, 3},  // a part of the message
      {{K::Fatal, "already subscribed", false}, 0, std::nullopt},
      {{K::Phase, "connectModule", false}, 0, 1},
      {{K::Phase, "stopModule", false}, 0, std::nullopt},  // reported, but not confirmed
      {{K::Query, "", true}, 0, 6},
      {{K::Query, "", false}, 0, std::nullopt},
      {{K::Nothing, "", false}, 4, 4},  // a phase and a query are not something
      {{K::Nothing, "", false}, 3, std::nullopt},
      {{K::Nothing, "", false}, 6, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(findMet(c.expectation, kWindow, c.from), c.next)
        << describe(c.expectation) << " from " << c.from;
  }
}

TEST(Expectation, DescribesItselfAsAScenarioWritesItAndShowsControlsAsEscapes) {
  EXPECT_EQ(describe(Expectation{K::Update, "A\x1b", true}), "update A\\x1B true");
  EXPECT_EQ(describe(Expectation{K::Fatal, "No engine", false}), "fatal \"No engine\"");
  EXPECT_EQ(describe(Expectation{K::Phase, "initModule", false}), "phase initModule confirmed");
  EXPECT_EQ(describe(Happening{H::Phase, "stopModule", false}), "phase stopModule not confirmed");
  EXPECT_EQ(describe(Happening{H::Query, "", false}), "query false");
}

}  // namespace
