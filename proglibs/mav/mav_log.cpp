// The logging stand-in: the five plain functions, its settings and its observers.
#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "mav_control.h"

// mav_log.h declares the format texts as C99 printf's; on mingw that holds only with its
// own printf family, which libstdc++ selects (the default is the C run time's dialect).
#if defined(__MINGW32__) && !__USE_MINGW_ANSI_STDIO
#error "mingw builds of the logging library need __USE_MINGW_ANSI_STDIO"
#endif

// The value behind mav_msg: made by mav_trc_msg or mav_sds_fatal, deleted by write(). The text is
// formatted when the message is made, so the caller's arguments need not outlive that call.
struct mav_message {
  enum class Kind { Trace, Fatal } kind;
  int level;
  int severity;
  int code;
  std::string text;
};

namespace mav {

// Shared between a Recorder and the globals' list. Where both locks are needed, the globals' mutex
// is taken first and this one second; keep that order, or two threads could deadlock.
struct Recorder::State {
  mutable std::mutex mutex;
  std::vector<Call> calls;
  std::vector<Record> records;
};

namespace {

// One bit of the 64-bit `levels` mask per level, so valid levels are 0 to 63.
constexpr int kLevelCount = 64;

// Everything the library keeps. It is never destroyed, so code that logs while the
// process unloads its libraries still finds it.
struct Globals {
  std::atomic<std::uint64_t> levels{0};
  std::atomic<bool> fatalEndsProcess{false};
  // Changed with `mutex` held, but read without it.
  std::atomic<int> observers{0};  // recorders + listeners; 0 keeps the fast path free

  std::mutex mutex;  // guards everything below, and serialises writing
  FILE* out = stderr;
  // True only while `out` is a file the library opened itself, so that standard error is not
  // closed when the output changes.
  bool ownsOut = false;
  std::string where = "-";  // what `out` is, as setOutput names it
  std::vector<std::shared_ptr<Recorder::State>> recorders;
  std::map<std::size_t, Listener> listeners;
  std::size_t nextListener = 1;
};

// Builds the state once, on first use, from the environment; C++ makes that initialisation
// thread-safe. The initialiser must not call anything that comes back to globals(), since it would
// re-enter its own initialisation.
Globals& globals() {
  static Globals* g = [] {
    auto* made = new Globals;
    std::vector<int> levels;
    bool all = false;
    // A malformed list is ignored as a whole: "1,70" fails at 70, so level 1 is not switched on
    // either. The shift below needs no range check, because parseTraceLevels accepts only levels
    // under 64.
    if (const char* t = std::getenv("MAV_TRACE"); t && parseTraceLevels(t, levels, all)) {
      if (all) made->levels = ~std::uint64_t{0};
      for (int l : levels) made->levels |= std::uint64_t{1} << l;
    }
    // Only the first character counts, and it must be '1'.
    if (const char* e = std::getenv("MAV_FATAL_EXIT")) made->fatalEndsProcess = *e == '1';
    if (const char* o = std::getenv("MAV_LOG")) {
      std::string where = o;
      if (where == "off") {
        made->out = nullptr;
        made->where = where;
      } else if (where != "-" && !where.empty()) {
        if (FILE* f = std::fopen(where.c_str(), "a")) {
          made->out = f;
          made->ownsOut = true;
          made->where = where;
        } else {
          std::fprintf(stderr, "mav: cannot open MAV_LOG=%s; records go to standard error\n",
                       where.c_str());
        }
      }
    }
    return made;
  }();
  return *g;
}

// Formats in two passes: the first measures, the second writes. For "%d" with 42, n is 2, the
// string gets two characters, and the second pass is given room for three because vsnprintf also
// writes the terminator, which lands on the string's own.
std::string vformat(const char* format, va_list args) {
  if (!format) return "(no format)";
  va_list copy;
  // The measuring pass uses up the list it is given, so it works on a copy and `args` stays fresh
  // for the second pass.
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) return format;
  std::string text(static_cast<std::size_t>(n), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

std::string orEmpty(const char* s) { return s ? s : ""; }

// A trace message carries the level of the enabling test that let it be made.
thread_local int lastEnabledLevel = 0;

// Stamps the call with the current thread and appends it to every live recorder. It locks the
// globals' mutex, which is not recursive, so no caller may already hold it.
void record(Call call) {
  Globals& g = globals();
  if (g.observers.load(std::memory_order_acquire) == 0) return;
  call.thread = std::this_thread::get_id();
  std::lock_guard lock(g.mutex);
  for (auto& r : g.recorders) {
    std::lock_guard rl(r->mutex);
    r->calls.push_back(call);
  }
}

// Common end of both log calls: copies the message into a record, frees it, then hands the record
// to the recorders' call lists, the output, the recorders' record lists and the listeners, in that
// order.
int write(Record::Kind kind, const char* file, int line, const char* function, const char* domain,
          mav_msg message) {
  Record r;
  r.kind = kind;
  r.file = orEmpty(file);
  r.line = line;
  r.function = orEmpty(function);
  r.domain = orEmpty(domain);
  r.thread = std::this_thread::get_id();
  if (message) {
    r.level = message->level;
    r.severity = message->severity;
    r.code = message->code;
    r.message = message->text;
  } else {
    r.message = "(no message)";
  }
  // The log call consumes the message, so the caller must not use it again. Deleting null does
  // nothing.
  delete message;

  Globals& g = globals();
  const bool observed = g.observers.load(std::memory_order_acquire) != 0;
  if (observed) {
    Call c;
    c.function = kind == Record::Kind::Trace ? Function::TrcLog : Function::SdsLog;
    c.text = r.message;
    c.file = r.file;
    c.line = line;
    c.functionName = r.function;
    c.domain = r.domain;
    // Has to come before the lock below, because record() takes the same mutex.
    record(c);
  }
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(g.mutex);
    if (g.out) {
      // Written and flushed under the lock, so lines from different threads do not mix and each is
      // out before a fatal record can abort the process.
      std::fprintf(g.out, "%s\n", formatRecord(r).c_str());
      std::fflush(g.out);
    }
    for (auto& rec : g.recorders) {
      std::lock_guard rl(rec->mutex);
      rec->records.push_back(r);
    }
    for (auto& [id, l] : g.listeners) listeners.push_back(l);
  }
  // Listeners run outside the lock so that they may log or print themselves.
  for (auto& l : listeners) l(r);
  // Comes last, so that the output, recorders and listeners have received the fatal record before
  // the process ends.
  if (kind == Record::Kind::Fatal && g.fatalEndsProcess) std::abort();
  return 0;
}

}  // namespace

const char* functionName(Function f) {
  switch (f) {
    case Function::TraceEnabled:
      return "trace_enabled";
    case Function::TrcMsg:
      return "mav_trc_msg";
    case Function::TrcLog:
      return "mav_trc_log";
    case Function::SdsFatal:
      return "mav_sds_fatal";
    case Function::SdsLog:
      return "mav_sds_log";
  }
  return "?";
}

// For a trace message "initModule" at level 1 this gives "mav TRACE(1) KELS ns::Class::op
// [a.cpp:12] initModule". A fatal one starts with severity and code instead, as in "mav
// FATAL(1,11504)".
std::string formatRecord(const Record& r) {
  std::ostringstream s;
  if (r.kind == Record::Kind::Trace) {
    s << "mav TRACE(" << r.level << ")";
  } else {
    s << "mav FATAL(" << r.severity << "," << r.code << ")";
  }
  s << " " << r.domain << " " << r.function << " [" << r.file << ":" << r.line << "] " << r.message;
  return s.str();
}

// Replaces the whole set rather than adding to it: {1, 2} gives the mask 6, and an empty list
// turns tracing off. Levels outside 0 to 63 are skipped, as shifting by them would be undefined.
void setTraceLevels(const std::vector<int>& levels) {
  std::uint64_t mask = 0;
  for (int l : levels) {
    if (l >= 0 && l < kLevelCount) mask |= std::uint64_t{1} << l;
  }
  globals().levels = mask;
}

void setAllTraceLevels(bool on) { globals().levels = on ? ~std::uint64_t{0} : 0; }

void setFatalEndsProcess(bool on) { globals().fatalEndsProcess = on; }

bool setOutput(const std::string& where) {
  Globals& g = globals();
  FILE* next = nullptr;
  bool owns = false;
  if (where == "-") {
    next = stderr;
  } else if (where != "off") {
    // Opened before anything is changed, so a failure leaves the current output in use.
    next = std::fopen(where.c_str(), "a");
    if (!next) return false;
    owns = true;
  }
  std::lock_guard lock(g.mutex);
  // Closing and replacing happen under one lock, so no writer can see the closed file.
  if (g.ownsOut) std::fclose(g.out);
  g.out = next;
  g.ownsOut = owns;
  g.where = where;
  return true;
}

std::string outputSetting() {
  Globals& g = globals();
  std::lock_guard lock(g.mutex);
  return g.where;
}

// On false, `levels` may hold the items read before the bad one ("1,x" leaves 1), so callers must
// check the result first.
bool parseTraceLevels(const std::string& text, std::vector<int>& levels, bool& all) {
  levels.clear();
  all = text == "all";
  if (all) return true;
  // getline yields no empty item after a final comma, so "1," would otherwise pass as "1".
  if (text.empty() || text.back() == ',') return false;
  std::istringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    // Digits only and at most two of them, which also keeps stoi from throwing: "100" fails here,
    // "64" at the range test below.
    if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos ||
        item.size() > 2) {
      return false;
    }
    const int level = std::stoi(item);
    if (level >= kLevelCount) return false;
    levels.push_back(level);
  }
  return !levels.empty();
}

// Registers the state and raises the observer count under one lock; from then on calls are
// captured.
Recorder::Recorder() : state_(std::make_shared<State>()) {
  Globals& g = globals();
  std::lock_guard lock(g.mutex);
  g.recorders.push_back(state_);
  g.observers.fetch_add(1, std::memory_order_release);
}

Recorder::~Recorder() {
  Globals& g = globals();
  std::lock_guard lock(g.mutex);
  g.recorders.erase(std::remove(g.recorders.begin(), g.recorders.end(), state_), g.recorders.end());
  g.observers.fetch_sub(1, std::memory_order_release);
}

std::vector<Call> Recorder::calls() const {
  std::lock_guard lock(state_->mutex);
  return state_->calls;
}

std::vector<Record> Recorder::records() const {
  std::lock_guard lock(state_->mutex);
  return state_->records;
}

void Recorder::clear() {
  std::lock_guard lock(state_->mutex);
  state_->calls.clear();
  state_->records.clear();
}

ListenerRegistration::ListenerRegistration(Listener listener) {
  Globals& g = globals();
  std::lock_guard lock(g.mutex);
  // Ids are not reused and the map is ordered by id, so listeners run in the order they were
  // registered.
  id_ = g.nextListener++;
  g.listeners.emplace(id_, std::move(listener));
  g.observers.fetch_add(1, std::memory_order_release);
}

ListenerRegistration::~ListenerRegistration() {
  Globals& g = globals();
  std::lock_guard lock(g.mutex);
  g.listeners.erase(id_);
  g.observers.fetch_sub(1, std::memory_order_release);
}

}  // namespace mav

using mav::Call;
using mav::Function;
using mav::Record;

extern "C" {

int trace_enabled(int level) {
  // The range test comes first because the shift is undefined outside 0 to 63. With levels 1 and 2
  // on the mask is 6, so level 2 gives 6 >> 2 = 1, which is on.
  const bool on = level >= 0 && level < mav::kLevelCount &&
                  (mav::globals().levels.load(std::memory_order_relaxed) >> level & 1u);
  // A test that fails leaves the earlier level in place, so the next message carries the last
  // level that passed on this thread.
  if (on) mav::lastEnabledLevel = level;
  // The common case, nobody observing, costs one atomic load and builds nothing.
  if (mav::globals().observers.load(std::memory_order_acquire) != 0) {
    Call c;
    c.function = Function::TraceEnabled;
    c.level = level;
    c.result = on ? 1 : 0;
    mav::record(c);
  }
  return on ? 1 : 0;
}

// Makes and formats the message without checking any level; the caller's trace_enabled test is
// what avoids that cost. The result must go to a log call, which frees it.
mav_msg mav_trc_msg(const char* format, ...) {
  va_list args;
  va_start(args, format);
  auto* m = new mav_message{mav_message::Kind::Trace, mav::lastEnabledLevel, 0, 0,
                            mav::vformat(format, args)};
  va_end(args);
  Call c;
  c.function = Function::TrcMsg;
  c.format = mav::orEmpty(format);
  c.text = m->text;
  mav::record(c);
  return m;
}

int mav_trc_log(const char* file, int line, const char* function, const char* domain,
                mav_msg message) {
  return mav::write(Record::Kind::Trace, file, line, function, domain, message);
}

// Severity and code travel inside the message and reach the record when mav_sds_log receives it.
// Nothing is written to the output here.
mav_msg mav_sds_fatal(int severity, int code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  auto* m =
      new mav_message{mav_message::Kind::Fatal, 0, severity, code, mav::vformat(format, args)};
  va_end(args);
  Call c;
  c.function = Function::SdsFatal;
  c.severity = severity;
  c.code = code;
  c.format = mav::orEmpty(format);
  c.text = m->text;
  mav::record(c);
  return m;
}

int mav_sds_log(const char* file, int line, const char* function, const char* domain,
                mav_msg message) {
  return mav::write(Record::Kind::Fatal, file, line, function, domain, message);
}

}  // extern "C"
