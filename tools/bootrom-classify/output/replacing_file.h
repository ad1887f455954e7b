// The file of -o, written whole or not at all: the bytes go to a temporary file beside it
// (in the same folder, so on the same file system), which is flushed to the disk and then
// renamed into the file's place. Until then the old file stays as it was, and a failure,
// an exception or a run that ends without commit() removes the temporary. The new file
// keeps the old one's mode; a name that is a symbolic link has its target replaced. A
// FIFO or a device cannot be renamed into: it is written directly.
//
//   ReplacingFile file(path);                       // file.error(): why it cannot be
//   file.write(bytes, size);                        // the first failure is kept
//   if (const int error = file.commit()) fail(std::strerror(error));
#pragma once

#include <cstddef>
#include <string>

namespace bootrom_classify {

class ReplacingFile {
 public:
  explicit ReplacingFile(const std::string& path);
  ~ReplacingFile();  // without commit(): the temporary removed, the old file untouched
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Writes all of the bytes, unless a write failed before; nothing after a failure.
  void write(const char* bytes, std::size_t size);
  // Puts the file in place: 0, or the errno of the first failure (opening, a write, the
  // flush or the rename), the temporary removed.
  int commit();
  // The errno of the first failure so far; 0 while none.
  int error() const { return failure; }
  // The temporary's name while one is written (empty for a FIFO or device, and after).
  const std::string& temporaryName() const { return temporary; }

 private:
  void discard();

  std::string target;     // the name the bytes end under: a link's target
  std::string temporary;  // empty: writing to `target` directly
  int descriptor = -1;
  int failure = 0;
};

}  // namespace bootrom_classify
