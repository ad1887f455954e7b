// A pipe that the process writes into itself, for a reader in the same process that
// takes a FILE* (the tool run in process with the pipe as its standard input).
//
//   FedPipe pipe;
//   std::FILE* input = pipe.takeReadEnd();   // the reader's now: it fcloses it
//   pipe.write(bytes);                       // false once the reader has gone
//   pipe.closeWriteEnd();                    // the reader sees the end of its input
#pragma once

#include <cstdio>
#include <string_view>

namespace bootrom_classify {

class FedPipe {
 public:
  FedPipe();  // throws std::system_error when no pipe can be made
  ~FedPipe();
  FedPipe(const FedPipe&) = delete;
  FedPipe& operator=(const FedPipe&) = delete;

  // The read end as a stream, once; the caller closes it.
  std::FILE* takeReadEnd();
  // Writes all of `bytes`, blocking while the pipe is full; false (and nothing more is
  // written) when the read end has been closed. Needs SIGPIPE ignored, as Python does.
  bool write(std::string_view bytes);
  void closeWriteEnd();

 private:
  int readEnd = -1;
  int writeEnd = -1;
};

}  // namespace bootrom_classify
