// The engine link stand-in: IQuon, its sessions and start-up registrations, backed by
// the engine simulator.
#include "engine_simulator.h"

#include "journal_sentences.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <sstream>

namespace zib::iface {
// Pure virtual in the header, yet it needs a body because every derived destructor calls it.
IReference::~IReference() = default;
}

namespace zib::iface::quoni {

IEngineStartup::~IEngineStartup() = default;
ISession::~ISession() = default;
IQuon::~IQuon() = default;

namespace sim {

namespace {

// Indexed by the numeric value of Callback, so the order here must match the enum's.
constexpr std::array<const char*, kCallbackCount> kNames = {
    "connectionStatusChanged", "connectionModeChanged", "connectionLost", "startupEvent1",
    "startupEvent2",           "startupEvent3",         "startupEvent4",  "startupEvent5",
    "startupEvent6",           "startupEvent7",         "startupEvent8",
};

// Turns an event into the matching client call, casting `value` to the enum the callback expects.
// Start-up callbacks fall to the default and do nothing.
void call(ISessionClient& c, const Event& e) {
  switch (e.callback) {
    case Callback::connectionStatusChanged:
      return c.connectionStatusChanged(static_cast<ConnectionStatus>(e.value));
    case Callback::connectionModeChanged:
      return c.connectionModeChanged(static_cast<ConnectionMode>(e.value));
    case Callback::connectionLost:
      return c.connectionLost();
    default:
      return;
  }
}

// The start-up counterpart: `value` is read as a flag, except for startupEvent6, which gets it as
// the code together with the event's text.
void call(IEngineStartupEventClient& c, const Event& e) {
  const bool b = e.value != 0;
  switch (e.callback) {
    case Callback::startupEvent1:
      return c.startupEvent1(b);
    case Callback::startupEvent2:
      return c.startupEvent2(b);
    case Callback::startupEvent3:
      return c.startupEvent3(b);
    case Callback::startupEvent4:
      return c.startupEvent4(b);
    case Callback::startupEvent5:
      return c.startupEvent5(b);
    case Callback::startupEvent6:
      return c.startupEvent6(e.value, e.text);
    case Callback::startupEvent7:
      return c.startupEvent7();
    case Callback::startupEvent8:
      return c.startupEvent8(b);
    default:
      return;
  }
}

// One of the simulator's own threads; it makes the callbacks queued to it in order.
class LinkThread {
 public:
  explicit LinkThread(EngineSimulator& engine) : thread_([this, &engine] { run(engine); }) {}

  void push(Event e) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(e));
    }
    wake_.notify_one();
  }

 private:
  // Defined further down, because it uses EngineSimulator::Impl, which is not complete yet.
  void run(EngineSimulator& engine);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Event> queue_;
  std::thread thread_;  // last: starts once the members above exist
};

}  // namespace

// The simulator's state under three separate mutexes: `mutex` for records, clients, faults and
// hooks, `linkMutex` for the link threads, and `pendingMutex` for the count of queued events.
struct EngineSimulator::Impl {
  struct Session {
    SessionRecord record;
    std::shared_ptr<ISessionClient> client;  // held while open
  };
  struct Registration {
    RegistrationRecord record;
    std::shared_ptr<IEngineStartupEventClient> client;  // held while the handle is
  };

  mutable std::mutex mutex;
  // Entries are shared with the session and handle objects, which outlive a reset().
  std::vector<std::shared_ptr<Session>> sessions;
  std::vector<std::shared_ptr<Registration>> registrations;
  std::size_t connectCalls = 0;
  // Callbacks per kind, counted once per client called.
  std::array<std::size_t, kCallbackCount> made{};
  Faults faults;
  std::function<void()> onSessionOpened;
  std::function<void(const std::string&)> journal;

  std::mutex linkMutex;  // guards links; never held while calling clients
  std::vector<std::unique_ptr<LinkThread>> links;
  std::mutex pendingMutex;
  std::condition_variable drained;
  // Events queued by deliver() whose callbacks have not all returned yet.
  std::size_t pending = 0;

  // Copies the journal under the lock and calls it after, so the journal may itself use the
  // simulator. The caller must not hold `mutex`, which is locked here and is not recursive.
  void note(const std::string& line) {
    std::function<void(const std::string&)> j;
    {
      std::lock_guard lock(mutex);
      j = journal;
    }
    if (j) j(line);
  }

  // Wakes every waiter, since several threads may be inside waitDelivered().
  void delivered() {
    {
      std::lock_guard lock(pendingMutex);
      --pending;
    }
    drained.notify_all();
  }
};

namespace {

void LinkThread::run(EngineSimulator& engine) {
  for (;;) {
    Event e;
    {
      std::unique_lock lock(mutex_);
      // The predicate covers spurious wake-ups and events pushed before the wait began.
      wake_.wait(lock, [&] { return !queue_.empty(); });
      e = std::move(queue_.front());
      queue_.pop_front();
    }
    // The event is counted as delivered only after its callbacks have returned, so waitDelivered()
    // covers their effects too. A callback that itself waits there on this thread would hold its
    // own event pending until the timeout.
    engine.deliverNow(e);
    engine.impl().delivered();
  }
}

class SimStartup final : public IEngineStartup {
 public:
  SimStartup(EngineSimulator::Impl& impl,
             std::shared_ptr<EngineSimulator::Impl::Registration> entry)
      : impl_(impl), entry_(std::move(entry)) {}
  ~SimStartup() override {
    std::shared_ptr<IEngineStartupEventClient> client;  // released outside the lock
    std::string name;
    {
      std::lock_guard lock(impl_.mutex);
      auto& r = *entry_;
      r.record.released = true;
      r.record.releasedOn = std::this_thread::get_id();
      client = std::move(r.client);
      name = r.record.clientName;
    }
    impl_.note(journalSentence(JournalAction::registrationReleased, name));
  }

 private:
  EngineSimulator::Impl& impl_;
  const std::shared_ptr<EngineSimulator::Impl::Registration> entry_;
};

class SimSession final : public ISession {
 public:
  SimSession(EngineSimulator::Impl& impl, std::shared_ptr<EngineSimulator::Impl::Session> entry,
             std::size_t index)
      : impl_(impl), entry_(std::move(entry)), index_(index) {}

  // Dropping a session ends it without setting `closed`, so the record tells a session that was
  // closed from one that was merely released.
  ~SimSession() override {
    std::shared_ptr<ISessionClient> client;
    {
      std::lock_guard lock(impl_.mutex);
      auto& s = *entry_;
      s.record.released = true;
      s.record.open = false;
      client = std::move(s.client);
    }
  }

  void close() override {
    std::shared_ptr<ISessionClient> client;
    std::string name;
    {
      std::lock_guard lock(impl_.mutex);
      auto& s = *entry_;
      s.record.closed = true;
      s.record.open = false;
      s.record.closedOn = std::this_thread::get_id();
      client = std::move(s.client);
      name = s.record.clientName;
    }
    impl_.note(journalSentence(JournalAction::sessionClosed, name));
  }

  std::shared_ptr<IEngineStartup> registerEngineStartupEventClient(
      std::shared_ptr<IEngineStartupEventClient> client, const std::string& clientName) override {
    auto entry = std::make_shared<EngineSimulator::Impl::Registration>();
    entry->record.session = index_;
    entry->record.clientName = clientName;
    entry->record.registeredOn = std::this_thread::get_id();
    entry->client = std::move(client);
    {
      std::lock_guard lock(impl_.mutex);
      if (impl_.faults.registrationReturnsEmpty) return nullptr;
      impl_.registrations.push_back(entry);
    }
    impl_.note(journalSentence(JournalAction::registrationMade, clientName));
    return std::make_shared<SimStartup>(impl_, std::move(entry));
  }

 private:
  EngineSimulator::Impl& impl_;
  const std::shared_ptr<EngineSimulator::Impl::Session> entry_;
  const std::size_t index_;
};

class SimQuon final : public IQuon {
 public:
  explicit SimQuon(EngineSimulator::Impl& impl) : impl_(impl) {}

  std::shared_ptr<ISession> openSession(std::shared_ptr<ISessionClient> client,
                                        const std::string& clientName) override {
    auto entry = std::make_shared<EngineSimulator::Impl::Session>();
    entry->record.clientName = clientName;
    entry->record.openedOn = std::this_thread::get_id();
    entry->client = std::move(client);
    std::size_t index;
    std::function<void()> hook;
    {
      std::lock_guard lock(impl_.mutex);
      if (impl_.faults.openSessionReturnsEmpty) return nullptr;
      index = impl_.sessions.size();
      impl_.sessions.push_back(entry);
      hook = impl_.onSessionOpened;
    }
    impl_.note(journalSentence(JournalAction::sessionOpened, clientName));
    if (hook) hook();
    return std::make_shared<SimSession>(impl_, std::move(entry), index);
  }

 private:
  EngineSimulator::Impl& impl_;
};

}  // namespace

// Needs a value below kCallbackCount; the lookup is not range-checked.
const char* callbackName(Callback callback) { return kNames[static_cast<std::size_t>(callback)]; }

// Exact, case-sensitive match; an unknown name gives an empty result.
std::optional<Callback> callbackFromName(const std::string& name) {
  for (std::size_t i = 0; i < kCallbackCount; ++i) {
    if (name == kNames[i]) return static_cast<Callback>(i);
  }
  return std::nullopt;
}

// Relies on the session callbacks coming first in the enum, with connectionLost the last of them.
bool isSessionCallback(Callback callback) { return callback <= Callback::connectionLost; }

EngineSimulator::EngineSimulator() : impl_(new Impl) {}

EngineSimulator& EngineSimulator::instance() {
  static EngineSimulator* engine = new EngineSimulator;  // never destroyed: link threads run on
  return *engine;
}

EngineSimulator::Impl& EngineSimulator::impl() { return *impl_; }

// Queues the event for one link thread and returns without waiting. Events on the same link keep
// their order; events on different links have none between them.
void EngineSimulator::deliver(const Event& event, std::size_t linkThread) {
  LinkThread* link;
  {
    std::lock_guard lock(impl_->linkMutex);
    // Links are made on demand up to the index asked for: the first event for link 2 starts links
    // 0, 1 and 2.
    while (impl_->links.size() <= linkThread) {
      impl_->links.push_back(std::make_unique<LinkThread>(*this));
    }
    // The pointer stays valid after the lock is released: links are never removed, and growing the
    // vector moves only the owning pointers.
    link = impl_->links[linkThread].get();
  }
  {
    std::lock_guard lock(impl_->pendingMutex);
    // Counted before the push. Otherwise a fast link thread could finish first and decrement the
    // unsigned count below zero, or a waiter could see 0 with the event still queued.
    ++impl_->pending;
  }
  link->push(event);
}

// Calls the clients on the calling thread, in the order they were opened or registered, and
// returns how many were called. The shared copies keep each client alive until its call is over.
std::size_t EngineSimulator::deliverNow(const Event& event) {
  std::vector<std::shared_ptr<ISessionClient>> sessionClients;
  std::vector<std::shared_ptr<IEngineStartupEventClient>> startupClients;
  {
    std::lock_guard lock(impl_->mutex);
    if (isSessionCallback(event.callback)) {
      for (auto& s : impl_->sessions) {
        if (s->client) sessionClients.push_back(s->client);
      }
    } else {
      for (auto& r : impl_->registrations) {
        if (r->client) startupClients.push_back(r->client);
      }
    }
    // One of the two lists is always empty, so the sum is the number of clients: one event with
    // two open sessions adds 2. It is added before the calls are made.
    impl_->made[static_cast<std::size_t>(event.callback)] +=
        sessionClients.size() + startupClients.size();
  }
  // Clients are called outside every lock, as a real link library would: a client may
  // release its session or registration meanwhile, and still gets this one callback.
  for (auto& c : sessionClients) call(*c, event);
  for (auto& c : startupClients) call(*c, event);
  return sessionClients.size() + startupClients.size();
}

// True once nothing is queued or running, at once if that is already so; false on timeout. Direct
// deliverNow() calls are not counted.
bool EngineSimulator::waitDelivered(std::chrono::milliseconds timeout) {
  std::unique_lock lock(impl_->pendingMutex);
  return impl_->drained.wait_for(lock, timeout, [&] { return impl_->pending == 0; });
}

// Returns copies of the records, so later changes to a session do not show in a list already
// taken.
std::vector<SessionRecord> EngineSimulator::sessions() const {
  std::lock_guard lock(impl_->mutex);
  std::vector<SessionRecord> out;
  for (auto& s : impl_->sessions) out.push_back(s->record);
  return out;
}

std::vector<RegistrationRecord> EngineSimulator::registrations() const {
  std::lock_guard lock(impl_->mutex);
  std::vector<RegistrationRecord> out;
  for (auto& r : impl_->registrations) out.push_back(r->record);
  return out;
}

// Empty both for an index out of range and for a session that has closed or been released.
std::shared_ptr<ISessionClient> EngineSimulator::sessionClient(std::size_t index) const {
  std::lock_guard lock(impl_->mutex);
  return index < impl_->sessions.size() ? impl_->sessions[index]->client : nullptr;
}

std::size_t EngineSimulator::connectCalls() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connectCalls;
}

std::size_t EngineSimulator::callbacksMade(Callback callback) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->made[static_cast<std::size_t>(callback)];
}

void EngineSimulator::setFaults(const Faults& faults) {
  std::lock_guard lock(impl_->mutex);
  impl_->faults = faults;
}

void EngineSimulator::setOnSessionOpened(std::function<void()> hook) {
  std::lock_guard lock(impl_->mutex);
  impl_->onSessionOpened = std::move(hook);
}

void EngineSimulator::setJournal(std::function<void(const std::string&)> journal) {
  std::lock_guard lock(impl_->mutex);
  impl_->journal = std::move(journal);
}

// Clears records, counters, faults and hooks, but keeps the link threads and their queued events,
// which go to whoever is registered when they are delivered. Sessions opened earlier get no more
// callbacks, though their objects can still be closed.
void EngineSimulator::reset() {
  std::vector<std::shared_ptr<Impl::Session>> sessions;  // released outside the lock
  std::vector<std::shared_ptr<Impl::Registration>> registrations;
  {
    std::lock_guard lock(impl_->mutex);
    sessions.swap(impl_->sessions);
    registrations.swap(impl_->registrations);
    impl_->connectCalls = 0;
    impl_->made = {};
    impl_->faults = {};
    impl_->onSessionOpened = nullptr;
    impl_->journal = nullptr;
  }
}

}  // namespace sim

std::shared_ptr<IQuon> IQuon::Connect() {
  auto& impl = sim::EngineSimulator::instance().impl();
  std::lock_guard lock(impl.mutex);
  // Counted before the fault check, so attempts that return empty are included.
  ++impl.connectCalls;
  if (impl.faults.connectReturnsEmpty) return nullptr;
  return std::make_shared<sim::SimQuon>(impl);
}

}  // namespace zib::iface::quoni
