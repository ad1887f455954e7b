// DescriptorSource reads an open file descriptor: a regular file, standard input, a
// pipe, a FIFO, a terminal, a character device or a socket. Anything but a regular file
// is live. A live source waits for bytes through the stop signal's wait, so that Ctrl-C
// ends a read that would otherwise block.
//
//   std::unique_ptr<ByteSource> in = openDescriptorFile("capture.log");  // throws OpenError
#pragma once

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "byte_source.h"

namespace bootrom_classify {

class OpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DescriptorSource : public ByteSource {
 public:
  // Closes the descriptor at the end when `owned`.
  DescriptorSource(int descriptor, bool owned);
  ~DescriptorSource() override;
  DescriptorSource(const DescriptorSource&) = delete;
  DescriptorSource& operator=(const DescriptorSource&) = delete;

  std::size_t read(char* buffer, std::size_t size) override;
  bool live() const override { return isLive; }

 private:
  int descriptor;
  bool owned;
  bool isLive;
};

// Opens `path` for reading; OpenError names it and says why not (a folder included).
std::unique_ptr<ByteSource> openDescriptorFile(const std::string& path);

// Whether the descriptor, or the file of that name, is a regular file: not live, read to
// its end (false for a name that cannot be looked at).
bool isRegularFile(int descriptor);
bool isRegularFile(std::FILE* stream);
bool namesRegularFile(const std::string& path);

// The system's text for an error number, the same on every platform for the common ones.
std::string errorText(int error);

}  // namespace bootrom_classify
