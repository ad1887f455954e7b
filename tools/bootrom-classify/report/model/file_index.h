// FileIndex finds a download session's files by a name (an upload path, or the progress
// tag that a path ends in) without allocating per file: an open-addressing table of file
// numbers, which reads the names from the files themselves through `nameOf(file)`.
//
//   FileIndex byTag;
//   byTag.set("main.bin", 3, nameOf);       // the latest file of a name replaces the last
//   int file = byTag.find("main.bin", nameOf);  // 3; -1 for a name it does not hold
//   byTag.clear();                          // for the next session; keeps its memory
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace bootrom_classify {

class FileIndex {
 public:
  template <typename NameOf>
  int find(std::string_view name, const NameOf& nameOf) const {
    if (slots.empty()) return -1;
    const std::size_t hash = hashOf(name);
    for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
      const Slot& slot = slots[at];
      if (slot.file < 0) return -1;
      if (slot.hash == hash && nameOf(slot.file) == name) return slot.file;
    }
  }

  template <typename NameOf>
  void set(std::string_view name, int file, const NameOf& nameOf) {
    if (2 * (used + 1) > slots.size()) grow();
    const std::size_t hash = hashOf(name);
    for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
      Slot& slot = slots[at];
      if (slot.file < 0) ++used;
      if (slot.file < 0 || (slot.hash == hash && nameOf(slot.file) == name)) {
        slot = {hash, file};
        return;
      }
    }
  }

  void clear() {
    if (used == 0) return;
    std::fill(slots.begin(), slots.end(), Slot{});
    used = 0;
  }

 private:
  struct Slot {
    std::size_t hash = 0;
    int file = -1;  // -1: empty
  };

  static std::size_t hashOf(std::string_view name) { return std::hash<std::string_view>()(name); }
  std::size_t mask() const { return slots.size() - 1; }

  // Twice the slots (at least 16), the entries placed anew by their hashes.
  void grow() {
    std::vector<Slot> old(std::max<std::size_t>(16, 2 * slots.size()));
    old.swap(slots);
    for (const Slot& slot : old) {
      if (slot.file < 0) continue;
      std::size_t at = slot.hash & mask();
      while (slots[at].file >= 0) at = (at + 1) & mask();
      slots[at] = slot;
    }
  }

  std::vector<Slot> slots;  // a power of two of them, at most half in use
  std::size_t used = 0;
};

}  // namespace bootrom_classify
