/*
 * Checks that linkFields turns one line of journal text into a JSON object, using a table that
 * pairs each line with the object expected of it. A line that fits none of the known forms comes
 * back as action "other" with its whole text under "message".
 */
#include "link_event.h"

#include <gtest/gtest.h>

namespace {

TEST(LinkEvent, EachJournalFormBecomesAnActionAndAClient) {
  struct Case {
    const char* line;
    nlohmann::json fields;
  };
  const Case cases[] = {
      {"quoni: session opened by KELS_MAINTENANCE",
       {{"action", "session-opened"}, {"client", "KELS_MAINTENANCE"}}},
      {"quoni: session of KELS closed", {{"action", "session-closed"}, {"client", "KELS"}}},
      {"quoni: start-up registration of KELS",
       {{"action", "registration-made"}, {"client", "KELS"}}},
      {"quoni: start-up registration of KELS released",
       {{"action", "registration-released"}, {"client", "KELS"}}},
      // A client whose name holds a form's words is still read whole.
      {"quoni: session opened by a closed client",
       {{"action", "session-opened"}, {"client", "a closed client"}}},
      // A form with no client's name is not that form.
      {"quoni: session of  closed",
       {{"action", "other"}, {"message", "quoni: session of  closed"}}},
      {"quoni: session opened by ",
       {{"action", "other"}, {"message", "quoni: session opened by "}}},
      {"something else", {{"action", "other"}, {"message", "something else"}}},
  };
  // Whole objects are compared, so a surplus key fails a row just as a wrong value does.
  for (const auto& c : cases) EXPECT_EQ(wex2host::linkFields(c.line), c.fields) << c.line;
}

}  // namespace
