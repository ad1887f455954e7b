#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "imodule.h"

namespace {

using namespace std::chrono_literals;
using zib::iface::wex2::IModule;
using zib::iface::wex2::kPhaseOrder;
using zib::iface::wex2::Module;
using zib::iface::wex2::Phase;
using zib::iface::wex2::phaseName;

TEST(ModuleFramework, TheBaseAnswersEveryPhaseOfAModuleThatOverridesNone) {
  Module module("PLAIN");
  IModule* handle = Module::GetModule("PLAIN");
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->getName(), "PLAIN");
  for (auto phase : kPhaseOrder) {
    EXPECT_TRUE(runPhase(*handle, phase, 1s).confirmed) << phaseName(phase);
    EXPECT_EQ(handle->confirmationCount(phase), 1u);
  }
  EXPECT_EQ(handle->confirmations().size(), kPhaseOrder.size());
}

TEST(ModuleFramework, GetModuleKnowsOnlyLiveModules) {
  EXPECT_EQ(Module::GetModule("NOBODY"), nullptr);
  {
    Module module("SHORT_LIVED");
    EXPECT_NE(Module::GetModule("SHORT_LIVED"), nullptr);
  }
  EXPECT_EQ(Module::GetModule("SHORT_LIVED"), nullptr);
}

struct SilentModule : Module {
  SilentModule() : Module("SILENT") {}
  void stopModule() override {}  // never confirms
};

TEST(ModuleFramework, APhaseWithoutConfirmationTimesOut) {
  SilentModule module;
  auto run = runPhase(*Module::GetModule("SILENT"), Phase::stopModule, 20ms);
  EXPECT_FALSE(run.confirmed);
  EXPECT_GE(run.elapsed, 20ms);
}

// A host may end a module as soon as it sees the confirmation it waited for, while the
// confirming thread is still inside confirm: the handle must not be touched after that.
// The sanitizer legs see a late touch.
TEST(ModuleFramework, AModuleMayEndAsSoonAsItsConfirmationIsSeen) {
  for (int round = 0; round < 200; ++round) {
    auto module = std::make_unique<Module>("BRIEF");
    IModule* handle = Module::GetModule("BRIEF");
    std::thread confirming([&] { module->confirmInitModule(); });
    ASSERT_TRUE(handle->waitConfirmations(Phase::initModule, 1, 5s));
    module.reset();
    confirming.join();
  }
}

TEST(ModuleFramework, PhaseNamesRoundTrip) {
  for (auto phase : kPhaseOrder)
    EXPECT_EQ(zib::iface::wex2::phaseFromName(phaseName(phase)), phase);
  EXPECT_FALSE(zib::iface::wex2::phaseFromName("initmodule").has_value());
}

}  // namespace
