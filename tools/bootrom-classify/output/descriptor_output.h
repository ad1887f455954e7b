// DescriptorOutput is a stream buffer that writes to a file descriptor (standard output)
// and keeps the system's reason when a write fails, so that the tool can stop at the
// first failed write and say why ("write error: No space left on device").
//
//   DescriptorOutput buffer(1);
//   std::ostream out(&buffer);
//   ...; if (!out) report(writeErrorText(out));
//
// While a WritesOnThread lives, the writes go to the descriptor from a thread of their own,
// so that the thread that fills the buffer goes on while the kernel takes the bytes (a
// page cache that zeroes each new page, a slow pipe). The bytes still leave in the order
// put; a flush returns once everything put before it is written, so that what follows on
// another stream (a message on standard error) comes after it. A failed write is known at
// the next flush, or when a full buffer is handed on: the stream then fails, as without
// the thread. At most three buffers of `bufferBytes` are held.
//
//   {
//     const WritesOnThread writes(buffer);  // no thread to be had: written here as before
//     ...                                   // out << records
//   }                                       // everything written, the thread joined
#pragma once

#include <atomic>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace bootrom_classify {

class DescriptorOutput : public std::streambuf {
 public:
  explicit DescriptorOutput(int descriptor, std::size_t bufferBytes = 64 << 10);
  ~DescriptorOutput() override;
  DescriptorOutput(const DescriptorOutput&) = delete;
  DescriptorOutput& operator=(const DescriptorOutput&) = delete;

  // The errno of the first failed write; 0 while none failed.
  int error() const { return failure; }
  int descriptorNumber() const { return descriptor; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  friend class WritesOnThread;
  class Writer;

  bool writeAll(const char* data, std::size_t size);
  bool drain();
  bool handOn(bool wait);

  int descriptor;
  std::vector<char> buffer;
  std::atomic<int> failure{0};
  std::unique_ptr<Writer> writer;  // while a WritesOnThread lives
};

class WritesOnThread {
 public:
  explicit WritesOnThread(DescriptorOutput& output);
  ~WritesOnThread();
  WritesOnThread(const WritesOnThread&) = delete;
  WritesOnThread& operator=(const WritesOnThread&) = delete;

 private:
  DescriptorOutput& output;
};

// Writes all `size` bytes to the descriptor, again after an interrupted write: 0, or the
// errno of the write that failed (EIO when it gave none). Every writer of a descriptor in
// the tool goes through it.
int writeAllBytes(int descriptor, const char* data, std::size_t size);

// Why `out` failed: the system's reason when it writes through a DescriptorOutput.
std::string writeErrorText(const std::ostream& out);

}  // namespace bootrom_classify
