// Engine callbacks per second through the module's path: the link library's call on
// the session sink, the task it posts, the EngineClient's handler and the State with
// one observer; beside it, the floor: the same active object running empty tasks. Each
// benchmark thread calls the session sink the way a link library's thread does, so the
// figure holds the module's work and none of the simulator's.
// Each benchmark thread is one link thread; an iteration hands the active object a
// batch and waits until the batch has run.
#include <benchmark/benchmark.h>

#include <functional>
#include <future>
#include <memory>

#include "active_object.h"
#include "engine_client.h"
#include "engine_simulator.h"
#include "state.h"

namespace {

using zib::iface::ao::IActiveObject;
using zib::iface::quoni::sim::EngineSimulator;
using zib::telvik::kels::maintenance::EngineClient;
using zib::telvik::kels::maintenance::State;

constexpr int kBatch = 1000;

struct CountingObserver final : zib::iface::kelimaintenance::IMaintenanceObserver {
  void update(bool) override { ++updates; }
  std::size_t updates = 0;  // active object's thread only
};

// Runs `work` on the active object and waits for it.
void runOn(IActiveObject& ao, std::function<void()> work) {
  std::promise<void> done;
  ao.post([&] {
    work();
    done.set_value();
  });
  done.get_future().wait();
}

// The module's working objects for the engine path, connected to the engine simulator,
// on one active object. Built once, for every benchmark and thread.
struct Rig {
  Rig() {
    EngineSimulator::instance().reset();
    ao = zib::iface::ao::IObjectFactory::GetObjectFactory()->createActiveObject("bench");
    runOn(*ao, [this] {
      auto state = std::make_shared<State>(ao);
      state->addObserver(observer);
      client = std::make_shared<EngineClient>(ao, state);
      client->connect();
    });
  }

  static Rig& get() {
    static Rig* rig = new Rig;  // the active object's thread runs until the process ends
    return *rig;
  }

  std::shared_ptr<IActiveObject> ao;
  std::shared_ptr<CountingObserver> observer = std::make_shared<CountingObserver>();
  std::shared_ptr<EngineClient> client;
};

// Posted after a batch, an empty task runs after it: one poster's tasks keep their order.
void waitForBatch(IActiveObject& ao) {
  runOn(ao, [] {});
}

// Status reports and lost connections in turn, so that the State changes and tells its
// observer at (nearly) every callback.
void BM_EngineCallbacks(benchmark::State& st) {
  Rig& rig = Rig::get();
  auto sink = EngineSimulator::instance().sessionClient(0);
  for (auto _ : st) {
    for (int i = 0; i < kBatch; i += 2) {
      sink->connectionStatusChanged(zib::iface::quoni::ConnectionStatus_Connected);
      sink->connectionLost();
    }
    waitForBatch(*rig.ao);
  }
  st.SetItemsProcessed(st.iterations() * kBatch);
}

void BM_EmptyTasks(benchmark::State& st) {
  Rig& rig = Rig::get();
  for (auto _ : st) {
    for (int i = 0; i < kBatch; ++i) rig.ao->post([] {});
    waitForBatch(*rig.ao);
  }
  st.SetItemsProcessed(st.iterations() * kBatch);
}

// Between the two: tasks of the sink's shape (a shared reference and the event's value)
// that do nothing. What lies above the floor here is the price of such a task on this
// active object, without the module's work.
void BM_TasksOfTheSinksShape(benchmark::State& st) {
  Rig& rig = Rig::get();
  auto keep = std::make_shared<int>(0);
  const auto value = zib::iface::quoni::ConnectionStatus_Connected;
  for (auto _ : st) {
    for (int i = 0; i < kBatch; ++i)
      rig.ao->post([keep, value] { benchmark::DoNotOptimize(value); });
    waitForBatch(*rig.ao);
  }
  st.SetItemsProcessed(st.iterations() * kBatch);
}

BENCHMARK(BM_EngineCallbacks)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_EmptyTasks)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_TasksOfTheSinksShape)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
