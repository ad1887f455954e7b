// DescriptorOutput is a stream buffer that writes to a file descriptor (standard output)
// and keeps the system's reason when a write fails, so that the tool can stop at the
// first failed write and say why ("write error: No space left on device").
//
//   DescriptorOutput buffer(1);
//   std::ostream out(&buffer);
//   ...; if (!out) report(writeErrorText(out));
#pragma once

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
  bool writeAll(const char* data, std::size_t size);
  bool drain();

  int descriptor;
  std::vector<char> buffer;
  int failure = 0;
};

// Writes all `size` bytes to the descriptor, again after an interrupted write: 0, or the
// errno of the write that failed (EIO when it gave none). Every writer of a descriptor in
// the tool goes through it.
int writeAllBytes(int descriptor, const char* data, std::size_t size);

// Why `out` failed: the system's reason when it writes through a DescriptorOutput.
std::string writeErrorText(const std::ostream& out);

}  // namespace bootrom_classify
