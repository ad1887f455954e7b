// wex2-host: loads a module library the way the host does and drives the module through
// the framework's phases, printing each phase and how long its confirmation took.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "exit_codes.h"
#include "imodule.h"
#include "module_library.h"

namespace {

using namespace wex2host;
using zib::iface::wex2::kPhaseOrder;
using zib::iface::wex2::phaseName;

constexpr const char* kDescription =
    R"(Loads a module library with the platform's dynamic loader, looks up its
entry point GetWex2Module, asks it for the module by name, and drives all
fourteen life-cycle phases in the framework's order, each only after the
previous one is confirmed.

Exit codes:
  0  every phase confirmed
  2  bad command line
  3  a phase was not confirmed within the time-out (the phase is named)
  4  the module library could not be loaded
  5  the library does not export GetWex2Module
  6  the entry point knows no module of that name)";

struct Options {
  std::string library;
  std::string moduleName = "KELS_MAINTENANCE";
  int timeoutMs = 5000;
};

int runPhases(zib::iface::wex2::IModule& module, const Options& options) {
  for (auto phase : kPhaseOrder) {
    auto run =
        zib::iface::wex2::runPhase(module, phase, std::chrono::milliseconds(options.timeoutMs));
    if (!run.confirmed) {
      std::cerr << "wex2-host: phase " << phaseName(phase) << " was not confirmed within "
                << options.timeoutMs << " ms\n";
      return kNotConfirmed;
    }
    std::printf("phase %-26s confirmed in %.3f ms\n", phaseName(phase),
                static_cast<double>(run.elapsed.count()) / 1000.0);
    std::fflush(stdout);
  }
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{kDescription, "wex2-host"};
  // Same options on every platform: on Windows CLI11 would also take "/x" for an option,
  // and so swallow an absolute path such as Wine's "/home/.../module.dll".
  app.allow_windows_style_options(false);
  Options options;
  app.add_option("library", options.library, "path of the module library to load")->required();
  app.add_option("--module", options.moduleName, "module name to ask the entry point for")
      ->capture_default_str();
  app.add_option("--timeout", options.timeoutMs, "milliseconds to wait for each confirmation")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return e.get_exit_code() == 0 ? code : kUsage;
  }

  ModuleLibrary library;
  if (auto error = library.open(options.library)) {
    if (error->failure == ModuleLibrary::Failure::NotLoadable) {
      std::cerr << "wex2-host: cannot load module library " << options.library << ": "
                << error->detail << "\n";
      return kLibraryNotFound;
    }
    std::cerr << "wex2-host: " << options.library << " does not export " << kEntryPointName << ": "
              << error->detail << "\n";
    return kNoEntryPoint;
  }
  auto* module = library.entry()(options.moduleName);
  if (!module) {
    std::cerr << "wex2-host: " << options.library << " knows no module named \""
              << options.moduleName << "\"\n";
    return kUnknownModule;
  }
  std::printf("loaded %s, module %s\n", options.library.c_str(), module->getName().c_str());
  const int code = runPhases(*module, options);
  if (code == kOk) library.close();
  return code;
}
