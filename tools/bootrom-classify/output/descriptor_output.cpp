#include "descriptor_output.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace bootrom_classify {

namespace {

// The buffers of writes on a thread: large, so that a batch's records take few hand-overs.
constexpr std::size_t kThreadBufferBytes = std::size_t(1) << 20;
constexpr std::size_t kThreadBuffers = 3;  // one filled, one written, one waiting

}  // namespace

// The thread of a WritesOnThread and the buffers it shares with the thread that fills them.
class DescriptorOutput::Writer {
 public:
  // Throws std::system_error when no thread can be had.
  explicit Writer(DescriptorOutput& output) : output(output) {
    for (std::size_t i = 1; i < kThreadBuffers; ++i) spare.emplace_back(kThreadBufferBytes);
    thread = std::thread([this] { loop(); });
  }
  ~Writer() {
    {
      const std::lock_guard<std::mutex> guard(lock);
      stopping = true;
    }
    handedOn.notify_all();
    thread.join();
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Hands on the first `used` bytes of `full`; an empty buffer to fill, once one is free.
  std::vector<char> exchange(std::vector<char>&& full, std::size_t used) {
    std::unique_lock<std::mutex> guard(lock);
    queue.push_back({std::move(full), used});
    handedOn.notify_one();
    written.wait(guard, [this] { return !spare.empty(); });
    std::vector<char> empty = std::move(spare.back());
    spare.pop_back();
    return empty;
  }

  // Returns once everything handed on is written (or dropped after a failed write).
  void waitWritten() {
    std::unique_lock<std::mutex> guard(lock);
    written.wait(guard, [this] { return queue.empty() && !writing; });
  }

 private:
  struct Full {
    std::vector<char> bytes;
    std::size_t used;
  };

  void loop() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      handedOn.wait(guard, [this] { return stopping || !queue.empty(); });
      if (queue.empty()) return;  // stopping, and everything written
      Full full = std::move(queue.front());
      queue.pop_front();
      writing = true;
      guard.unlock();
      output.writeAll(full.bytes.data(), full.used);
      guard.lock();
      writing = false;
      spare.push_back(std::move(full.bytes));
      written.notify_all();
    }
  }

  DescriptorOutput& output;
  std::mutex lock;
  std::condition_variable handedOn;  // a buffer is in the queue, or stopping
  std::condition_variable written;   // a buffer was written and is free again
  std::deque<Full> queue;            // in the order put
  std::vector<std::vector<char>> spare;
  bool writing = false;
  bool stopping = false;
  std::thread thread;  // last: started once the rest is made
};

WritesOnThread::WritesOnThread(DescriptorOutput& output) : output(output) {
  if (!output.drain()) return;  // it has failed already: nothing more is written
  try {
    output.writer = std::make_unique<DescriptorOutput::Writer>(output);
  } catch (const std::system_error&) {
    return;  // written on the calling thread, as without
  } catch (const std::bad_alloc&) {
    return;
  }
  output.buffer.assign(kThreadBufferBytes, '\0');
  output.setp(output.buffer.data(), output.buffer.data() + output.buffer.size());
}

WritesOnThread::~WritesOnThread() {
  if (!output.writer) return;
  output.handOn(true);
  output.writer.reset();
}

DescriptorOutput::DescriptorOutput(int descriptor, std::size_t bufferBytes)
    : descriptor(descriptor), buffer(bufferBytes) {
  setp(buffer.data(), buffer.data() + buffer.size());
}

DescriptorOutput::~DescriptorOutput() { drain(); }

int writeAllBytes(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
#if defined(_WIN32)
    const int wrote = ::_write(descriptor, data, static_cast<unsigned>(size));
#else
    const ssize_t wrote = ::write(descriptor, data, size);
#endif
    if (wrote > 0) {
      data += wrote;
      size -= static_cast<std::size_t>(wrote);
    } else if (!(wrote < 0 && errno == EINTR)) {
      // A write of 0 bytes becomes EIO, since returning 0 would mean success and trying again
      // might never end.
      return wrote < 0 && errno != 0 ? errno : EIO;
    }
  }
  return 0;
}

bool DescriptorOutput::writeAll(const char* data, std::size_t size) {
  // After a failure nothing more is written, so the first errno stays.
  if (failure == 0) failure = writeAllBytes(descriptor, data, size);
  return failure == 0;
}

bool DescriptorOutput::drain() {
  if (writer) return handOn(false);
  const bool ok = writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  setp(buffer.data(), buffer.data() + buffer.size());
  return ok;
}

// With the writer: the bytes put go to its thread; with `wait`, once they are written.
bool DescriptorOutput::handOn(bool wait) {
  const auto used = static_cast<std::size_t>(pptr() - pbase());
  if (used > 0) buffer = writer->exchange(std::move(buffer), used);
  setp(buffer.data(), buffer.data() + buffer.size());
  if (wait) writer->waitWritten();
  return failure == 0;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize DescriptorOutput::xsputn(const char* s, std::streamsize n) {
  const auto size = static_cast<std::size_t>(n);
  if (size <= static_cast<std::size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), s, size);
    pbump(static_cast<int>(n));
    return n;
  }
  if (writer) {
    // In order, through the buffers: the thread writes them as they fill.
    for (std::size_t done = 0; done < size;) {
      if (pptr() == epptr() && !handOn(false)) return 0;
      const std::size_t part = std::min(size - done, static_cast<std::size_t>(epptr() - pptr()));
      std::memcpy(pptr(), s + done, part);
      pbump(static_cast<int>(part));
      done += part;
    }
    return failure == 0 ? n : 0;
  }
  if (!drain() || !writeAll(s, size)) return 0;
  return n;
}

int DescriptorOutput::sync() { return (writer ? handOn(true) : drain()) ? 0 : -1; }

std::string writeErrorText(const std::ostream& out) {
  const auto* buffer = dynamic_cast<const DescriptorOutput*>(out.rdbuf());
  if (buffer != nullptr && buffer->error() != 0) return std::strerror(buffer->error());
  return "the output cannot be written";
}

}  // namespace bootrom_classify
