// Loads the built module library the way the host does and drives it.
#include <gtest/gtest.h>

#include <string>

#include "ao_control.h"
#include "broker_directory.h"
#include "dynamic_library.h"
#include "engine_simulator.h"
#include "imodule.h"
#include "mav_control.h"

namespace {

using namespace std::chrono_literals;
using zib::iface::wex2::IModule;
using zib::iface::wex2::kPhaseOrder;
using zib::iface::wex2::Phase;
using Entry = IModule* (*)(const std::string&);

namespace platform = zib::telvik::platform;

struct LoadedModule : ::testing::Test {
  void SetUp() override {
    library = platform::loadLibrary(KELS_MODULE_PATH);
    ASSERT_NE(library, nullptr) << platform::loaderError();
    entry = reinterpret_cast<Entry>(platform::findFunction(library, "GetWex2Module"));
    ASSERT_NE(entry, nullptr);
  }
  void TearDown() override {
    mav::setAllTraceLevels(false);
    // Unloaded only once nothing runs the module's code any more, as a host would.
    ASSERT_TRUE(zib::iface::ao::control::waitAllIdle(5s));
    if (library) platform::unloadLibrary(library);
  }
  void* library = nullptr;
  Entry entry = nullptr;
};

TEST_F(LoadedModule, GetWex2ModuleReturnsWhatTheFrameworkReturnsForAnyName) {
  for (const std::string name : {"KELS_MAINTENANCE", "kels_maintenance", "", "OTHER"}) {
    EXPECT_EQ(entry(name), zib::iface::wex2::Module::GetModule(name)) << name;
  }
  EXPECT_NE(entry("KELS_MAINTENANCE"), nullptr);
}

TEST_F(LoadedModule, AHostDrivesAllFourteenPhasesAndSeesTheModulesTraceRecords) {
  mav::setTraceLevels({1});
  mav::Recorder recorder;
  IModule* module = entry("KELS_MAINTENANCE");
  ASSERT_NE(module, nullptr);
  for (auto phase : kPhaseOrder) {
    EXPECT_TRUE(runPhase(*module, phase, 5s).confirmed) << phaseName(phase);
  }
  std::vector<std::string> traced;
  for (const auto& r : recorder.records()) traced.push_back(r.message);
  EXPECT_EQ(traced, (std::vector<std::string>{"initModule", "registerModule", "connectModule",
                                              "prepareModule", "stopModule", "disconnectModule",
                                              "terminateModule"}));
  // The module registered its broker and opened its session, and has let go of both.
  EXPECT_EQ(zib::iface::kelimaintenance::registeredBroker(), nullptr);
  const auto sessions = zib::iface::quoni::sim::EngineSimulator::instance().sessions();
  ASSERT_FALSE(sessions.empty());
  EXPECT_EQ(sessions.back().clientName, "KELS_MAINTENANCE");
  EXPECT_TRUE(sessions.back().closed);
  // The module's active object was made at load, under the module's name.
  bool found = false;
  for (const auto& c : zib::iface::ao::control::creations()) found |= c.name == "KELS_MAINTENANCE";
  EXPECT_TRUE(found);
}

}  // namespace
