// HashSet remembers 64-bit hashes of names (the files a download session no longer keeps
// in detail) in an open-addressing table of 8 bytes a slot, at most half full.
//
//   HashSet folded;
//   folded.reserve(n);             // room for n more: insert() then allocates nothing
//   folded.insert(hashOf(name));
//   folded.contains(hashOf(name));
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bootrom_classify {

class HashSet {
 public:
  bool contains(std::uint64_t hash) const {
    if (slots.empty()) return false;
    hash = stored(hash);
    for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
      if (slots[at] == hash) return true;
      if (slots[at] == 0) return false;
    }
  }
  void insert(std::uint64_t hash) {
    if (2 * (used + 1) > slots.size()) reserve(1);
    hash = stored(hash);
    for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
      if (slots[at] == hash) return;
      if (slots[at] == 0) {
        slots[at] = hash;
        ++used;
        return;
      }
    }
  }
  void reserve(std::size_t more) {
    std::size_t size = slots.empty() ? 16 : slots.size();
    while (2 * (used + more) > size) size *= 2;
    if (size == slots.size()) return;
    std::vector<std::uint64_t> old(size, 0);
    old.swap(slots);
    for (const std::uint64_t hash : old) {
      if (hash == 0) continue;
      std::size_t at = hash & mask();
      while (slots[at] != 0) at = (at + 1) & mask();
      slots[at] = hash;
    }
  }
  void clear() {
    slots.clear();
    slots.shrink_to_fit();
    used = 0;
  }
  std::size_t bytes() const { return slots.capacity() * sizeof(std::uint64_t); }

 private:
  static std::uint64_t stored(std::uint64_t hash) { return hash == 0 ? 1 : hash; }  // 0: empty
  std::size_t mask() const { return slots.size() - 1; }

  std::vector<std::uint64_t> slots;
  std::size_t used = 0;
};

}  // namespace bootrom_classify
