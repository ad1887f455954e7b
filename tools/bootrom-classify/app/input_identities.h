// The files a run reads, by their identity (file_identity.h), so that no output of the run
// is written into one of them: the files named on the command line, FIFOs and devices
// among them, the serial port, and standard input when it is an input (a shell's
// "< capture.log" is that file). Names are looked at, never opened (a FIFO would wait for
// its writer), and looked at anew each time: a followed file may appear later, made by
// the run itself.
//
//   const InputIdentities inputs(options, standardInput);
//   if (auto input = inputs.inputThatIs(identityOfName(options.reportOutput))) refuse(*input);
#pragma once

#include <cstdio>
#include <optional>
#include <string>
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
  std::vector<std::string> named;        // the port and the FILEs, as given
  std::optional<FileIdentity> standard;  // standard input, when it is an input
};

}  // namespace bootrom_classify
