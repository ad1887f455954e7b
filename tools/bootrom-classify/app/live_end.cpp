#include "live_end.h"

#include <utility>

#include "descriptor_source.h"
#include "quoted_name.h"

namespace bootrom_classify {

namespace {

// Whether the named input (or "-", standard input) is a plain file, read whole.
bool readWhole(const std::string& input, std::FILE* standardInput) {
  if (input != "-") return namesRegularFile(input);
  return standardInput != nullptr && isRegularFile(standardInput);
}

}  // namespace

std::optional<std::string> liveEndRefusal(const Options& options, std::FILE* standardInput) {
  if (!options.untilVerdict && options.timeout.count() == 0) return std::nullopt;
  if (!options.serial.empty() || options.follow) return std::nullopt;
  for (const std::string& input : options.inputs) {
    if (!readWhole(input, standardInput)) continue;
    const std::string name = input == "-" ? "standard input" : quotedName(input);
    return "--until-verdict and --timeout end a live input (--serial, --follow, a pipe or a "
           "FIFO): " +
           name + " is a plain file, read to its end";
  }
  return std::nullopt;
}

LiveEnd::LiveEnd(const Options& options, std::mutex& lock, Watched watched)
    : untilVerdict(options.untilVerdict),
      timeout(options.timeout),
      settle(options.settle),
      limitText(options.timeoutText),
      lock(lock),
      watched(std::move(watched)) {
  if (!untilVerdict && timeout.count() == 0) return;
  runEnd = std::make_unique<RunEnd>();
  reading.emplace(*runEnd);
  watching = std::thread([this] { watch(); });
}

void LiveEnd::stop() {
  if (!watching.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(lock);
    stopping = true;
  }
  wake.notify_all();
  watching.join();
  reading.reset();
}

void LiveEnd::watch() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point begun = Clock::now();
  std::unique_lock<std::mutex> guard(lock);
  std::uint64_t seen = watched.activity();
  Clock::time_point changed = begun;
  while (!stopping) {
    const Clock::time_point now = Clock::now();
    if (const std::uint64_t activity = watched.activity(); activity != seen) {
      seen = activity;
      changed = now;
    }
    const bool settled = now - changed >= settle;
    if (untilVerdict && watched.over(settled)) break;
    if (timeout.count() > 0 && now - begun >= timeout) {
      limitEnd = TimeLimitEnd{limitText, watched.over(settled)};
      break;
    }
    wake.wait_for(guard, kLook);
  }
  if (stopping) return;
  guard.unlock();
  runEnd->end();
  // A FIFO's open waits for its writer until a signal ends it; one that began just after
  // a signal still waits, so the signal comes again while the input is being opened.
  guard.lock();
  while (!stopping && watched.opening()) {
    guard.unlock();
    runEnd->interruptOpens();
    guard.lock();
    wake.wait_for(guard, kLook);
  }
}

}  // namespace bootrom_classify
