// The live view on the terminal while a live input is read: a frame redrawn in place on
// a thread of its own, at most every kRedrawInterval (and every kWaitingRedraw while it
// counts the seconds since the last byte), once more for the last state when it stops,
// and taken off the screen for each message, which is written above it.
//
//   LiveScreen screen(lock, [&] { return liveFrame(...); }, [&] { return waiting(); });
//   screen.start();
//   { std::lock_guard<std::mutex> guard(lock); update(model); screen.changed(); }
//   screen.message("bootrom-classify: ...\n", err);   // the frame off, the text, the frame
//   screen.stop();                                    // the last frame drawn and cleared
//
// `lock` guards what the frame is made of: `frame` and `waiting` are called with it held,
// on the drawing thread; changed() is called with it held, on the caller's.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace bootrom_classify {

class LiveScreen {
 public:
  static constexpr std::chrono::milliseconds kRedrawInterval{80};
  static constexpr std::chrono::seconds kWaitingRedraw{1};

  using Frame = std::function<std::vector<std::string>()>;
  using Waiting = std::function<bool()>;  // the frame shows the time since the last byte

  LiveScreen(std::mutex& lock, Frame frame, Waiting waiting);
  ~LiveScreen() { stop(); }
  LiveScreen(const LiveScreen&) = delete;
  LiveScreen& operator=(const LiveScreen&) = delete;

  // Whether the drawing thread runs; set and read on the caller's thread only.
  bool on() const { return running; }
  void start();
  void stop();
  // Under the lock: what the frame is made of has changed; wakes the drawing thread.
  void changed();
  // Whole lines, written to `err` with the frame off the screen; the frame comes back
  // below them.
  void message(std::string_view text, std::ostream& err);

 private:
  void drawLoop();
  void drawNow(std::unique_lock<std::mutex>& guard);  // renders under the lock, writes outside
  void clear();                                       // under terminalLock

  std::mutex& lock;
  const Frame frame;
  const Waiting waiting;
  std::condition_variable wake;
  bool running = false;       // the caller's thread only
  bool dirty = false;         // under `lock`: changes since the last frame
  bool stopping = false;      // under `lock`
  std::mutex terminalLock;    // held while a frame or a message is written
  std::size_t shownRows = 0;  // rows of the frame on the screen; under terminalLock
  std::thread drawing;
};

}  // namespace bootrom_classify
