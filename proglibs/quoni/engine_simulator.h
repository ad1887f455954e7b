// The engine link stand-in's engine: it keeps the sessions and start-up registrations
// that clients open, makes any of the eleven callbacks to them from link threads of its
// own, and records what the clients did (sessions opened and under which name, handles
// released, close called).
//
//   auto& engine = EngineSimulator::instance();
//   engine.deliver({Callback::connectionStatusChanged, ConnectionStatus_Connected});
//   engine.waitDelivered(std::chrono::seconds(1));
//   EXPECT_TRUE(engine.sessions().at(0).closed);
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "quoni.h"

namespace zib::iface::quoni::sim {

enum class Callback {
  connectionStatusChanged,
  connectionModeChanged,
  connectionLost,
  startupEvent1,
  startupEvent2,
  startupEvent3,
  startupEvent4,
  startupEvent5,
  startupEvent6,
  startupEvent7,
  startupEvent8,
};

inline constexpr std::size_t kCallbackCount = 11;

ZIB_QUONI_API const char* callbackName(Callback callback);
ZIB_QUONI_API std::optional<Callback> callbackFromName(const std::string& name);
// True for the three session callbacks, false for the eight start-up ones.
ZIB_QUONI_API bool isSessionCallback(Callback callback);

// A callback and its arguments: `value` is the status, the mode, the bool (0 or 1) or
// startupEvent6's integer; `text` is startupEvent6's text.
struct Event {
  Callback callback{};
  std::int32_t value = 0;
  std::string text;
};

struct SessionRecord {
  std::string clientName;
  std::thread::id openedOn;
  bool open = true;     // the library holds the client and calls it
  bool closed = false;  // close() was called
  std::thread::id closedOn;
  bool released = false;  // the client let go of the session object
};

struct RegistrationRecord {
  std::size_t session = 0;  // index into sessions()
  std::string clientName;
  std::thread::id registeredOn;
  bool released = false;  // the client let go of the handle
  std::thread::id releasedOn;
};

// Faults the simulator can be told to make.
struct Faults {
  bool connectReturnsEmpty = false;
  bool openSessionReturnsEmpty = false;
  bool registrationReturnsEmpty = false;
};

class ZIB_QUONI_API EngineSimulator {
 public:
  static EngineSimulator& instance();

  // Makes the callback to every open session (session callbacks) or every held
  // registration (start-up callbacks), from link thread `linkThread`; returns at once.
  // Link threads are made as needed; deliveries on one link thread keep their order.
  void deliver(const Event& event, std::size_t linkThread = 0);
  // The same on the calling thread; returns how many clients were called.
  std::size_t deliverNow(const Event& event);
  // Waits until every delivery queued so far has been made.
  bool waitDelivered(std::chrono::milliseconds timeout);

  std::vector<SessionRecord> sessions() const;
  std::vector<RegistrationRecord> registrations() const;
  std::size_t connectCalls() const;
  // The client the library holds for session `index` of sessions(), empty once closed:
  // what a link library calls its callbacks on.
  std::shared_ptr<ISessionClient> sessionClient(std::size_t index) const;
  // Callbacks made so far, per callback, counting each client called.
  std::size_t callbacksMade(Callback callback) const;

  void setFaults(const Faults& faults);
  // Runs inside openSession once the session is open, so that a test can make a
  // callback while the client is still connecting.
  void setOnSessionOpened(std::function<void()> hook);
  // Optional readable journal of what the clients did, one line per happening.
  void setJournal(std::function<void(const std::string&)> journal);

  // Forgets every session, registration, record, fault and hook. Call it while no
  // delivery is pending.
  void reset();

  struct Impl;
  Impl& impl();  // for the library's own classes

 private:
  EngineSimulator();
  Impl* impl_;
};

}  // namespace zib::iface::quoni::sim
