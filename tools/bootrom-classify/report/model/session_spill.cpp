#include "session_spill.h"

#include <algorithm>

#include <sys/types.h>

namespace bootrom_classify {

SessionSpill::SessionSpill() = default;

void SessionSpill::toFile() {
  triedFile = true;
  file = std::tmpfile();
  if (!file) return;
  if (std::fwrite(memory.data(), 1, memory.size(), file) != memory.size()) {
    std::fclose(file);
    file = nullptr;
    return;
  }
  buffer.assign(kCopyBuffer, '\0');
  memory.clear();
  memory.shrink_to_fit();
}

SessionSpill::~SessionSpill() {
  if (file) std::fclose(file);
}

namespace {

// A seek that reaches past 2 GiB also where long has 32 bits: fseeko with a 64-bit off_t
// (the build sets _FILE_OFFSET_BITS to 64 for this unit).
int spillSeek(std::FILE* file, std::uint64_t offset, int whence) {
  static_assert(sizeof(off_t) == 8, "the spill's offsets have 64 bits");
  return fseeko(file, static_cast<off_t>(offset), whence);
}

}  // namespace

void SessionSpill::toMemory() {
  // What the file holds so far comes back into memory; later texts stay there.
  std::string kept;
  kept.reserve(end);
  if (spillSeek(file, 0, SEEK_SET) == 0) {
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;) {
      kept.append(buffer.data(), got);
    }
  }
  std::fclose(file);
  file = nullptr;
  buffer.clear();
  kept.resize(end, '\0');  // a file that cannot be read back either: its bytes are lost
  memory = std::move(kept);
}

SpillExtent SessionSpill::append(std::string_view text) {
  const SpillExtent extent{end, text.size()};
  if (!file && !triedFile && end + text.size() > kInMemory) toFile();
  if (file && reading) {
    reading = false;
    if (spillSeek(file, 0, SEEK_END) != 0) toMemory();
  }
  if (file && std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
    // The part that was written is read back as it stands and the rest added to it.
    const std::uint64_t before = end;
    toMemory();
    memory.resize(before);
  }
  if (!file) memory.append(text);
  end += text.size();
  return extent;
}

void SessionSpill::copy(const SpillExtent& extent,
                        const std::function<void(std::string_view)>& write) {
  if (!file) {
    write(std::string_view(memory).substr(extent.offset, extent.size));
    return;
  }
  const bool flushed = reading || std::fflush(file) == 0;
  reading = true;
  if (!flushed || spillSeek(file, extent.offset, SEEK_SET) != 0) {
    toMemory();
    copy(extent, write);
    return;
  }
  for (std::uint64_t left = extent.size; left > 0;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
    const std::size_t got = std::fread(buffer.data(), 1, want, file);
    if (got == 0) return;  // a read error: the text is cut short here
    write(std::string_view(buffer.data(), got));
    left -= got;
  }
}

}  // namespace bootrom_classify
