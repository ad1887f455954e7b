/*
 * Builds the pair of callbacks that tell the user and the optional onGap hook about a port that
 * goes away: `away` when the wait begins, `over` when it ends, whether or not the port came back.
 */
#include "port_watch.h"

#include <cstdio>
#include <utility>

#include "quoted_name.h"

namespace bootrom_classify {

namespace {

std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

}  // namespace

PortWatch portWatch(const std::string& device, std::function<void(const std::string&)> note,
                    GapHook onGap) {
  PortWatch watch;
  const std::string port = "port " + quotedName(device);
  // Everything is captured by value because the callbacks outlive this call. note and onGap are
  // copied here, as `over` below moves them.
  watch.away = [port, device, note, onGap, poll = watch.poll](const PortAway& away) {
    note(port + " went away at line " + std::to_string(away.line) +
         ", waiting for it (looking every " + std::to_string(poll.count()) + " ms)");
    // The gap is still open: its end equals its start and its length is 0.
    if (onGap) onGap(InputGap{device, away.line, away.went, away.went, 0, false, false});
  };
  watch.over = [port, device, note = std::move(note),
                onGap = std::move(onGap)](const PortAway& away) {
    note(away.back
             ? port + " is back after " + secondsText(away.seconds) + ", reading on at line " +
                   std::to_string(away.line)
             : port + " was not back after " + secondsText(away.seconds) + "; stopped waiting");
    if (onGap) {
      onGap(InputGap{device, away.line, away.went, away.until, away.seconds, away.back, true});
    }
  };
  return watch;
}

}  // namespace bootrom_classify
