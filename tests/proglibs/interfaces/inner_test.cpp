/*
 * Checks Inner, which keeps a record and hands it out through get(), testing at each access
 * whether the caller is on the owner's thread. A wrong thread or a missing owner leads to a fatal
 * diagnostic, but the record is returned all the same. Most tests fake the thread's answer with a
 * ManualActiveObject and read the diagnostics from a mav::Recorder; one uses a real active object.
 * The last test covers reading a type's name out of a compiler's function name.
 */
#include "active_object.h"
#include "fatal_diagnostic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "ao_control.h"
#include "manual_active_object.h"
#include "mav_control.h"

namespace probe {
struct Owner {
  struct InnerData {
    // The members have no initializers, so the zeros that the first test reads must come from
    // Inner creating the record value-initialized.
    int count;
    bool flag;
    std::shared_ptr<int> pointer;
  };
};
}  // namespace probe

namespace {

using kels::testing::ManualActiveObject;
using zib::iface::ao::Inner;
using Data = probe::Owner::InnerData;

// Contains the word struct before the type, which the names parsed in the last test do not have.
constexpr const char* kGetName = "zib::iface::ao::Inner<struct probe::Owner::InnerData>::get";

TEST(Inner, OnTheOwnersThreadGetWritesNothingAndReturnsTheSameRecord) {
  mav::Recorder recorder;
  Inner<Data> inner(std::make_shared<ManualActiveObject>(true));
  Data& first = inner.get();
  EXPECT_EQ(first.count, 0);
  EXPECT_FALSE(first.flag);
  EXPECT_EQ(first.pointer, nullptr);
  first.count = 7;
  // Comparing addresses shows that get() hands out the record itself and not a copy.
  EXPECT_EQ(&inner.get(), &first);
  EXPECT_EQ(inner.get().count, 7);
  EXPECT_TRUE(recorder.calls().empty());
}

TEST(Inner, OffTheOwnersThreadGetReportsOnceAndStillReturnsTheRecord) {
  auto owner = std::make_shared<ManualActiveObject>(false);
  Inner<Data> inner(owner);
  Data* expected = &inner.get();  // before recording: one access, one report
  mav::Recorder recorder;
  EXPECT_EQ(&inner.get(), expected);

  const auto calls = recorder.calls();
  // One report takes two calls: mav_sds_fatal builds the message, then mav_sds_log writes it with
  // the place it came from.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].function, mav::Function::SdsFatal);
  EXPECT_EQ(calls[0].severity, 1);
  EXPECT_EQ(calls[0].code, 11504);
  EXPECT_EQ(calls[0].format, "Illegal access: active object thread required");
  EXPECT_EQ(calls[1].function, mav::Function::SdsLog);
  EXPECT_EQ(calls[1].domain, "KELS");
  EXPECT_EQ(calls[1].functionName, kGetName);
  // The path in front of the file name depends on the build.
  EXPECT_THAT(calls[1].file, ::testing::EndsWith("active_object.h"));
}

TEST(Inner, WithoutAnOwnerGetReportsTheMissingOwnerAndMakesNoThreadTest) {
  mav::Recorder recorder;
  Inner<Data> inner(nullptr);
  inner.get().count = 3;  // the record is still handed out
  EXPECT_EQ(inner.get().count, 3);

  const auto message = "The inner data is not associated with an active object.";
  // Two get() calls give two reports, and neither is joined by the illegal access message.
  EXPECT_THAT(recorder.records(),
              ::testing::ElementsAre(kels::testing::IsFatalDiagnostic(kGetName, message),
                                     kels::testing::IsFatalDiagnostic(kGetName, message)));
}

TEST(Inner, TheTwoDiagnosticsComeFromDifferentLines) {
  Inner<Data> orphan(nullptr);
  Inner<Data> foreign(std::make_shared<ManualActiveObject>(false));
  mav::Recorder recorder;
  orphan.get();
  foreign.get();
  const auto records = recorder.records();
  ASSERT_EQ(records.size(), 2u);
  // Both reports carry the same function name, so the line is what tells the two checks apart in a
  // log.
  EXPECT_NE(records[0].line, records[1].line);
}

TEST(Inner, ARealActiveObjectSeesItsOwnThreadOnly) {
  auto ao = zib::iface::ao::IObjectFactory::GetObjectFactory()->createActiveObject("inner-test");
  Inner<Data> inner(ao);
  mav::Recorder recorder;
  ao->post([&] { inner.get().count = 1; });
  ASSERT_TRUE(zib::iface::ao::control::waitAllIdle(std::chrono::seconds(5)));
  EXPECT_TRUE(recorder.records().empty());
  // Joined before the recorder is read. The task above wrote nothing, so the single record must
  // come from this thread.
  std::thread([&] { inner.get(); }).join();
  ASSERT_EQ(recorder.records().size(), 1u);
  EXPECT_EQ(recorder.records()[0].message, "Illegal access: active object thread required");
}

TEST(InnerFunctionName, ReadsTheTypeFromEitherCompilersPrettyName) {
  using zib::iface::ao::detail::typeNameFromPretty;
  // GCC's and Clang's spellings of the same function, and a second template argument.
  EXPECT_EQ(typeNameFromPretty("const char* f() [with T = a::B::InnerData]"), "a::B::InnerData");
  EXPECT_EQ(typeNameFromPretty("const char *f() [T = a::B::InnerData]"), "a::B::InnerData");
  // The name has to end at the semicolon as well as at the bracket, or the result would be "a::B;
  // U = int".
  EXPECT_EQ(typeNameFromPretty("f() [with T = a::B; U = int]"), "a::B");
}

}  // namespace
