/*
 * Runs setEventHandler through the four combinations of a held or empty slot and a given or empty
 * handler, checking the report, what the slot holds afterwards and which handler answers.
 */
#include "set_event_handler.h"
#include "fatal_diagnostic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "mav_control.h"

namespace {

using kels::testing::IsFatalDiagnostic;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using zib::telvik::kels::setEventHandler;
using Slot = std::function<void(int, const std::string&)>;

struct Case {
  const char* name;
  bool slotHeld;
  bool handlerGiven;
  // Equal to slotHeld in each row: the report depends on what was there before, not on what
  // replaces it.
  bool reported;
};

const Case kCases[] = {
    {"an empty slot takes the handler", false, true, false},
    {"a held slot reports and takes the new handler", true, true, true},
    {"an empty handler empties a held slot, reporting", true, false, true},
    {"an empty handler on an empty slot does nothing", false, false, false},
};

TEST(SetEventHandler, FillsTheSlotAndReportsOnlyWhenItWasHeld) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string called;
    Slot slot;
    if (c.slotHeld) slot = [&](int, const std::string&) { called = "old"; };
    Slot handler;
    if (c.handlerGiven)
      handler = [&](int code, const std::string& text) {
        called = "new " + std::to_string(code) + " " + text;
      };

    mav::Recorder recorder;
    setEventHandler(slot, handler);
    if (c.reported) {
      EXPECT_THAT(recorder.records(),
                  ElementsAre(IsFatalDiagnostic("zib::telvik::kels::setEventHandler",
                                                "Already subscribed")));
    } else {
      EXPECT_THAT(recorder.records(), IsEmpty());
    }
    // The slot ends up as full or empty as the handler given, so an empty handler clears it.
    EXPECT_EQ(static_cast<bool>(slot), c.handlerGiven);
    // Calling an empty std::function would throw. With 7 and "x" the new handler notes "new 7 x";
    // "old" would mean the former one had stayed.
    if (slot) {
      slot(7, "x");
      EXPECT_EQ(called, "new 7 x");
    }
  }
}

}  // namespace
