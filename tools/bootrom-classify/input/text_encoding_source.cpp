#include "text_encoding_source.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace bootrom_classify {
namespace {

class TextEncodingSource : public LayeredSource {
 public:
  TextEncodingSource(std::unique_ptr<ByteSource> below, TextDecoder::BrokenReport onBroken)
      : LayeredSource(std::move(below)), onBroken(std::move(onBroken)), decoder(this->onBroken) {}

  std::size_t read(char* buffer, std::size_t size) override {
    if (size == 0) return 0;
    for (;;) {
      if (held.size() != given) return giveHeld(buffer, size);
      if (restartNext) {
        restartNext = false;
        decoder = TextDecoder(onBroken);
        return kRestart;
      }
      if (ended) return 0;
      // Read straight into the caller's buffer: bytes that pass unchanged stay there.
      const std::size_t got = below->read(buffer, size);
      std::string_view text;
      if (got == 0 || got == kRestart) {
        text = decoder.finish(scratch);  // what the old content still held
        if (got == 0) ended = true;
        if (got == kRestart) restartNext = true;
      } else {
        text = decoder.decode(std::string_view(buffer, got), scratch);
      }
      if (text.empty()) continue;
      if (text.data() >= buffer && text.data() < buffer + size) {
        std::memmove(buffer, text.data(), text.size());  // in place, or after a UTF-8 mark
        return text.size();
      }
      // Transcoded text may be longer than the bytes it came from: the rest waits.
      const std::size_t n = std::min(size, text.size());
      std::memcpy(buffer, text.data(), n);
      held.assign(text.substr(n));
      given = 0;
      return n;
    }
  }

 private:
  std::size_t giveHeld(char* buffer, std::size_t size) {
    const std::size_t n = std::min(size, held.size() - given);
    std::memcpy(buffer, held.data() + given, n);
    given += n;
    return n;
  }

  TextDecoder::BrokenReport onBroken;
  TextDecoder decoder;
  std::string scratch;  // the decoder's output
  std::string held;     // decoded text not yet given
  std::size_t given = 0;
  bool restartNext = false;
  bool ended = false;
};

}  // namespace

std::unique_ptr<ByteSource> withTextDecoding(std::unique_ptr<ByteSource> source,
                                             TextDecoder::BrokenReport onBroken) {
  return std::make_unique<TextEncodingSource>(std::move(source), std::move(onBroken));
}

}  // namespace bootrom_classify
