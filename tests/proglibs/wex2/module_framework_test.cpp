#include <gtest/gtest.h>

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

TEST(ModuleFramework, PhaseNamesRoundTrip) {
  for (auto phase : kPhaseOrder)
    EXPECT_EQ(zib::iface::wex2::phaseFromName(phaseName(phase)), phase);
  EXPECT_FALSE(zib::iface::wex2::phaseFromName("initmodule").has_value());
}

}  // namespace
