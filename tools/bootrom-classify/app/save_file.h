// --save in a run: the raw log is opened before anything is read, so that a file that
// cannot be written (or exists, without --save-append), or that is one of the run's inputs
// or its -o file (by identity: a FIFO, a device, standard input, a file the log itself
// has just made), stops the run before it starts;
// while the run goes on, each piece the live input gives is written to it, and a write
// that fails later (a full disk) is told once, as trouble of the run, while the
// classification goes on.
//
//   SaveFile save(options, InputIdentities(options, standardInput));
//   if (save.refusal()) { err << *save.refusal(); return ExitStatus_Trouble; }
//   opening.saving = save.saving([&](const std::string& what) { problem(what); });
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "input_identities.h"
#include "input_opening.h"
#include "options.h"
#include "raw_log.h"

namespace bootrom_classify {

class SaveFile {
 public:
  SaveFile() = default;  // no --save
  SaveFile(const Options& options, const InputIdentities& inputs);

  // The message line that stops the run, when the file cannot be written.
  const std::optional<std::string>& refusal() const { return refused; }
  // The note that names the file made in a folder (empty otherwise).
  const std::string& note() const { return madeName; }

  // How inputs are tapped: nothing without --save. `problem` hears a failed write once,
  // on the thread that reads the input. The SaveFile must outlive the run.
  InputOpening::Saving saving(std::function<void(const std::string&)> problem);

 private:
  std::unique_ptr<RawLog> log;
  bool stamps = false;
  std::optional<std::string> refused;
  std::string madeName;
};

}  // namespace bootrom_classify
