/*
 * Checks how the Module answers phases called through the framework handle. The phases it handles
 * itself each post one task that fetches the module's data, traces and confirms, while the rest
 * are confirmed during the call. A manual active object separates what happens at the call from
 * what happens in the task; the last test uses the module's own active object and its real thread.
 * The order of steps inside a task shows only in the order of the records it leaves.
 */
#include "module.h"

#include <gtest/gtest.h>

#include <functional>

#include "ao_control.h"
#include "imodule.h"
#include "manual_active_object.h"
#include "mav_control.h"

namespace {

using namespace std::chrono_literals;
using kels::testing::ManualActiveObject;
using zib::iface::wex2::IModule;
using zib::iface::wex2::Phase;
using zib::iface::wex2::phaseName;
using zib::telvik::kels::maintenance::Module;

// The name under which the thread guard on the module's data reports. The test compares it
// exactly, so after a rename the guard's records would be filtered out and one record would remain
// where two are expected.
constexpr const char* kModuleGet =
    "zib::iface::ao::Inner<struct zib::telvik::kels::maintenance::Module::InnerData>::get";

IModule& handle() { return *zib::iface::wex2::Module::GetModule("KELS_MAINTENANCE"); }

// The levels outlast a test, so they are switched off again; the test with trace off sets none
// itself and relies on that.
struct TraceOn : ::testing::Test {
  void SetUp() override { mav::setTraceLevels({1}); }
  void TearDown() override { mav::setAllTraceLevels(false); }
};

// One phase the module handles itself; dataFirst is true where its task fetches the data before it
// writes the trace record.
struct OwnPhase {
  Phase phase;
  bool dataFirst;
};

const OwnPhase kOwnPhases[] = {
    {Phase::initModule, true},       {Phase::registerModule, true},
    {Phase::connectModule, false},   {Phase::prepareModule, false},
    {Phase::stopModule, false},      {Phase::disconnectModule, false},
    {Phase::terminateModule, false},
};

TEST_F(TraceOn, EachOwnPhasePostsOneTaskThatFetchesTracesAndConfirmsInItsOrder) {
  for (const auto& own : kOwnPhases) {
    SCOPED_TRACE(phaseName(own.phase));
    // A task run off the active object's thread makes the guard report, which shows
    // where the data step stands against the trace step.
    auto ao = std::make_shared<ManualActiveObject>(false);
    Module module(ao);
    handle().callPhase(own.phase);
    EXPECT_EQ(ao->posted(), 1u);
    EXPECT_EQ(handle().confirmationCount(own.phase), 0u) << "confirmed before the task ran";

    // Made after the call, so it holds only what the task itself records.
    mav::Recorder recorder;
    ao->runAll();
    // The guard's report and the trace record; the phases after initModule also report
    // that their working object is missing, which is not looked at here.
    std::vector<mav::Record> records;
    for (const auto& r : recorder.records()) {
      if (r.kind == mav::Record::Kind::Trace || r.function == kModuleGet) records.push_back(r);
    }
    ASSERT_EQ(records.size(), 2u);
    // The place of the guard's report shows when the data was fetched. For initModule the report
    // is records[0] and the trace records[1]; for stopModule it is the other way round.
    const auto& trace = records[own.dataFirst ? 1 : 0];
    const auto& fatal = records[own.dataFirst ? 0 : 1];
    EXPECT_EQ(trace.kind, mav::Record::Kind::Trace);
    EXPECT_EQ(trace.level, 1);
    EXPECT_EQ(trace.domain, "KELS");
    EXPECT_EQ(trace.message, phaseName(own.phase));
    EXPECT_EQ(fatal.kind, mav::Record::Kind::Fatal);
    EXPECT_EQ(fatal.message, "Illegal access: active object thread required");
    EXPECT_EQ(handle().confirmationCount(own.phase), 1u);
  }
}

TEST(ModulePhases, WithTraceOffNothingIsFormattedAndThePhaseIsStillConfirmed) {
  for (const auto& own : kOwnPhases) {
    SCOPED_TRACE(phaseName(own.phase));
    auto ao = std::make_shared<ManualActiveObject>(true);
    Module module(ao);
    mav::Recorder recorder;
    handle().callPhase(own.phase);
    ao->runAll();
    std::vector<mav::Call> traceCalls;
    for (const auto& c : recorder.calls()) {
      if (c.function == mav::Function::TraceEnabled || c.function == mav::Function::TrcMsg ||
          c.function == mav::Function::TrcLog) {
        // Other calls are left aside, since phases without their working object also write a fatal
        // record. One TraceEnabled call must remain: the level is asked, and TrcMsg and TrcLog are
        // not reached.
        traceCalls.push_back(c);
      }
    }
    ASSERT_EQ(traceCalls.size(), 1u);
    EXPECT_EQ(traceCalls[0].function, mav::Function::TraceEnabled);
    EXPECT_EQ(traceCalls[0].level, 1);
    EXPECT_EQ(handle().confirmationCount(own.phase), 1u);
  }
}

TEST_F(TraceOn, ThePhasesTheBaseAnswersPostNothingAndTraceNothing) {
  const Phase basePhases[] = {Phase::infraRegisterModule,      Phase::recoverInternalModule,
                              Phase::recoverSynchronizeModule, Phase::recoverCleanupModule,
                              Phase::startupExternalModule,    Phase::startModule,
                              Phase::infraStopModule};
  auto ao = std::make_shared<ManualActiveObject>(true);
  Module module(ao);
  mav::Recorder recorder;
  for (auto phase : basePhases) {
    handle().callPhase(phase);
    // Already confirmed although runAll is not called in this test, so the confirmation is made
    // inside callPhase.
    EXPECT_EQ(handle().confirmationCount(phase), 1u) << phaseName(phase);
  }
  EXPECT_EQ(ao->posted(), 0u);
  EXPECT_TRUE(recorder.calls().empty());
}

TEST(ModulePhases, ConfirmationsComeFromTheActiveObjectsThreadOncePerCall) {
  Module module;  // its own active object, from the factory
  // The last entry is the active object this module has just made, so it must be read before
  // anything else creates one.
  const auto creation = zib::iface::ao::control::creations().back();
  EXPECT_EQ(creation.name, "KELS_MAINTENANCE");
  for (int i = 0; i < 3; ++i) handle().callPhase(Phase::prepareModule);
  ASSERT_TRUE(handle().waitConfirmations(Phase::prepareModule, 3, 5s));
  // Waiting for three confirmations would not notice a fourth. Once all is idle, a surplus one
  // would have arrived and would show in the count.
  ASSERT_TRUE(zib::iface::ao::control::waitAllIdle(5s));
  EXPECT_EQ(handle().confirmationCount(Phase::prepareModule), 3u);
  for (const auto& c : handle().confirmations()) {
    EXPECT_EQ(c.phase, Phase::prepareModule);
    EXPECT_EQ(c.thread, creation.objectThread);
  }
}

}  // namespace
