// The module framework stand-in: the Module base, the registry behind GetModule, and
// the handle that counts confirmations for the host.
#include <algorithm>
#include <array>
#include <condition_variable>
#include <map>
#include <mutex>

#include "imodule.h"

namespace zib::iface::wex2 {

namespace {

struct PhaseEntry {
  Phase phase;
  const char* name;
  void (Module::*call)();
};

#define ZIB_WEX2_ENTRY_OWN(name, Cap) {Phase::name, #name, &Module::name},
#define ZIB_WEX2_ENTRY_BASE(name) {Phase::name, #name, &Module::name},
constexpr PhaseEntry kPhases[] = {ZIB_WEX2_PHASES(ZIB_WEX2_ENTRY_OWN, ZIB_WEX2_ENTRY_BASE)};
#undef ZIB_WEX2_ENTRY_OWN
#undef ZIB_WEX2_ENTRY_BASE

const PhaseEntry& entry(Phase p) { return kPhases[static_cast<std::size_t>(p)]; }

}  // namespace

// Implements the host's handle for one module object.
class ModuleHandle final : public IModule {
 public:
  ModuleHandle(std::string name, Module* module) : name_(std::move(name)), module_(module) {}

  const std::string& getName() const override { return name_; }

  void callPhase(Phase phase) override { (module_->*entry(phase).call)(); }

  std::size_t confirmationCount(Phase phase) const override {
    std::lock_guard lock(mutex_);
    return counts_[static_cast<std::size_t>(phase)];
  }

  bool waitConfirmations(Phase phase, std::size_t count,
                         std::chrono::milliseconds timeout) override {
    std::unique_lock lock(mutex_);
    return confirmed_.wait_for(lock, timeout,
                               [&] { return counts_[static_cast<std::size_t>(phase)] >= count; });
  }

  std::vector<Confirmation> confirmations() const override {
    std::lock_guard lock(mutex_);
    return log_;
  }

  // Notifies under the lock: a waiter that sees the count may go on to destroy the
  // module, and this handle with it, as soon as it can take the lock.
  void confirm(Phase phase) {
    std::lock_guard lock(mutex_);
    ++counts_[static_cast<std::size_t>(phase)];
    log_.push_back({phase, std::this_thread::get_id()});
    confirmed_.notify_all();
  }

 private:
  const std::string name_;
  Module* const module_;
  mutable std::mutex mutex_;
  std::condition_variable confirmed_;
  std::array<std::size_t, kPhaseCount> counts_{};
  std::vector<Confirmation> log_;
};

namespace {

// Modules by name. A second module under a name already taken hides the first until
// it ends.
struct Registry {
  std::mutex mutex;
  std::multimap<std::string, ModuleHandle*> byName;
};

Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: modules end at unload
  return *r;
}

}  // namespace

IModule::~IModule() = default;

Module::Module(const std::string& name) : handle_(new ModuleHandle(name, this)) {
  std::lock_guard lock(registry().mutex);
  registry().byName.emplace(name, handle_);
}

Module::~Module() {
  {
    std::lock_guard lock(registry().mutex);
    auto& byName = registry().byName;
    for (auto it = byName.begin(); it != byName.end(); ++it) {
      if (it->second == handle_) {
        byName.erase(it);
        break;
      }
    }
  }
  delete handle_;
}

IModule* Module::GetModule(const std::string& name) {
  std::lock_guard lock(registry().mutex);
  auto [first, last] = registry().byName.equal_range(name);
  return first == last ? nullptr : std::prev(last)->second;
}

// A phase the module does not override is answered at once by the base.
#define ZIB_WEX2_DEFINE_OWN(name, Cap)    \
  void Module::name() { confirm##Cap(); } \
  void Module::confirm##Cap() { handle_->confirm(Phase::name); }
#define ZIB_WEX2_DEFINE_BASE(name) \
  void Module::name() { handle_->confirm(Phase::name); }
ZIB_WEX2_PHASES(ZIB_WEX2_DEFINE_OWN, ZIB_WEX2_DEFINE_BASE)
#undef ZIB_WEX2_DEFINE_OWN
#undef ZIB_WEX2_DEFINE_BASE

const char* phaseName(Phase phase) { return entry(phase).name; }

std::optional<Phase> phaseFromName(const std::string& name) {
  for (const auto& e : kPhases) {
    if (name == e.name) return e.phase;
  }
  return std::nullopt;
}

PhaseRun runPhase(IModule& module, Phase phase, std::chrono::milliseconds timeout) {
  const auto before = module.confirmationCount(phase);
  const auto start = std::chrono::steady_clock::now();
  module.callPhase(phase);
  PhaseRun run;
  run.confirmed = module.waitConfirmations(phase, before + 1, timeout);
  run.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  return run;
}

}  // namespace zib::iface::wex2
