#include "reconnecting_source.h"

#include <string_view>
#include <utility>

#include "descriptor_source.h"
#include "line_feeds.h"
#include "serial_source.h"
#include "stop_signal.h"

namespace bootrom_classify {

namespace {

class ReconnectingSource : public ByteSource {
 public:
  ReconnectingSource(std::string device, unsigned baud, PortWatch watch)
      : device(std::move(device)),
        baud(baud),
        watch(std::move(watch)),
        port(openSerialPort(this->device, baud)) {}

  bool live() const override { return true; }

  std::size_t read(char* buffer, std::size_t size) override {
    for (;;) {
      try {
        const std::size_t got = port->read(buffer, size);
        feeds += countLineFeeds(std::string_view(buffer, got));
        return got;
      } catch (const ReadError&) {
        port.reset();  // let go of the gone device before its name is looked for
        if (!waitForPort()) return 0;
      }
    }
  }

 private:
  // True once the port is open again; false when a stop came first.
  bool waitForPort() {
    PortAway away;
    away.line = feeds + 1;
    away.went = std::chrono::system_clock::now();
    const auto start = std::chrono::steady_clock::now();
    if (watch.away) watch.away(away);
    while (!port && !pauseUnlessStopped(static_cast<int>(watch.poll.count()))) {
      try {
        port = openSerialPort(device, baud);
      } catch (const OpenError&) {
        // Not there yet, or not ready to be opened: look again.
      }
    }
    away.until = std::chrono::system_clock::now();
    away.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    away.back = port != nullptr;
    if (watch.over) watch.over(away);
    return away.back;
  }

  const std::string device;
  const unsigned baud;
  const PortWatch watch;
  std::unique_ptr<ByteSource> port;  // null while the port is away
  std::uint64_t feeds = 0;           // line feeds read so far
};

}  // namespace

std::unique_ptr<ByteSource> openReconnectingSerialPort(const std::string& device, unsigned baud,
                                                       PortWatch watch) {
  return std::make_unique<ReconnectingSource>(device, baud, std::move(watch));
}

}  // namespace bootrom_classify
