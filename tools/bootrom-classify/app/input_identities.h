// The files a run reads, by their identity (file_identity.h), so that no output of the run
// is written into one of them: the files named on the command line, FIFOs and devices
// among them, the serial port, and standard input when it is an input (a shell's
// "< capture.log" is that file). Taken before anything is opened or written; names are
// looked at, never opened, so that a FIFO does not wait for its writer here.
//
//   const InputIdentities inputs(options, standardInput);
//   if (auto input = inputs.inputThatIs(identityOfName(options.reportOutput))) refuse(*input);
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "file_identity.h"
#include "options.h"

namespace bootrom_classify {

class InputIdentities {
 public:
  InputIdentities(const Options& options, std::FILE* standardInput);

  // The input that is this file, named as messages quote it ("'x.log'", "(standard
  // input)"); nothing when none is, or when the file has no identity.
  std::optional<std::string> inputThatIs(const std::optional<FileIdentity>& file) const;

 private:
  std::vector<std::pair<FileIdentity, std::string>> known;
};

}  // namespace bootrom_classify
