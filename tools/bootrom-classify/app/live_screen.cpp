#include "live_screen.h"

#include <system_error>

#include "live_frame.h"
#include "stdout_terminal.h"

namespace bootrom_classify {

LiveScreen::LiveScreen(std::mutex& lock, Frame frame, Waiting waiting)
    : lock(lock), frame(std::move(frame)), waiting(std::move(waiting)) {}

void LiveScreen::start() {
  if (running) return;
  try {
    drawing = std::thread([this] { drawLoop(); });
  } catch (const std::system_error&) {
    return;  // no thread to be had (a memory limit): no live view, the final report all the same
  }
  running = true;
}

void LiveScreen::changed() {
  if (dirty) return;  // the drawing thread has been woken already
  dirty = true;
  wake.notify_one();
}

void LiveScreen::drawLoop() {
  std::unique_lock<std::mutex> guard(lock);
  while (!stopping) {
    if (!dirty) {
      const auto woken = [this] { return stopping || dirty; };
      // The frame before the first session counts the seconds since the last byte.
      if (!waiting()) {
        wake.wait(guard, woken);
      } else if (!wake.wait_for(guard, kWaitingRedraw, woken)) {
        dirty = true;
      }
      continue;
    }
    drawNow(guard);
    // The throttle: changes that come meanwhile are drawn together once it has passed.
    wake.wait_for(guard, kRedrawInterval, [this] { return stopping; });
  }
}

void LiveScreen::drawNow(std::unique_lock<std::mutex>& guard) {
  const std::vector<std::string> rows = frame();
  dirty = false;
  guard.unlock();
  {
    std::lock_guard<std::mutex> onTerminal(terminalLock);
    // A terminal that cannot be written to shows no view; the final report says why.
    writeToDescriptor(kStandardOutput, redrawFrame(shownRows, rows));
    shownRows = rows.size();
  }
  guard.lock();
}

void LiveScreen::clear() {
  if (shownRows == 0) return;
  writeToDescriptor(kStandardOutput, redrawFrame(shownRows, {}));
  shownRows = 0;
}

void LiveScreen::message(std::string_view text, std::ostream& err) {
  {
    std::lock_guard<std::mutex> onTerminal(terminalLock);
    clear();
    err.write(text.data(), static_cast<std::streamsize>(text.size()));
    err.flush();
  }
  if (!running) return;
  std::lock_guard<std::mutex> guard(lock);
  changed();  // the frame again, below the message
}

void LiveScreen::stop() {
  if (!running) return;
  {
    std::lock_guard<std::mutex> guard(lock);
    stopping = true;
  }
  wake.notify_one();
  drawing.join();
  running = false;
  {
    std::unique_lock<std::mutex> guard(lock);
    if (dirty) drawNow(guard);  // the last state, whatever the throttle held back
  }
  std::lock_guard<std::mutex> onTerminal(terminalLock);
  writeToDescriptor(kStandardOutput, redrawFrame(shownRows, {}));
  shownRows = 0;
}

}  // namespace bootrom_classify
