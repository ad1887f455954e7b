// IsFatalDiagnostic: a GoogleMock matcher for one record of the logging stand-in that
// is a fatal diagnostic in the module's form (mav_sds_fatal(1, 11504, ...), domain
// "KELS" unless given) written by `function` with `message`.
//
//   EXPECT_THAT(recorder.records(),
//               ElementsAre(IsFatalDiagnostic("zib::telvik::kels::setEventHandler",
//                                             "Already subscribed")));
#pragma once

#include <gmock/gmock.h>

#include <string>

#include "mav_control.h"

namespace kels::testing {

inline ::testing::Matcher<const mav::Record&> IsFatalDiagnostic(
    const std::string& function, const ::testing::Matcher<const std::string&>& message,
    const std::string& domain = "KELS") {
  using ::testing::Field;
  return ::testing::AllOf(Field("kind", &mav::Record::kind, mav::Record::Kind::Fatal),
                          Field("severity", &mav::Record::severity, 1),
                          Field("code", &mav::Record::code, 11504),
                          Field("domain", &mav::Record::domain, domain),
                          Field("function", &mav::Record::function, function),
                          Field("message", &mav::Record::message, message));
}

}  // namespace kels::testing
