// The inputs of a run and how each is opened: files named on the command line, standard
// input, the files below -r folders (in name order), a followed file or a serial port;
// each opened as the stack of byte sources it needs (decompression, text decoding).
//
//   std::vector<Input> inputs = listInputs(choice, [&](const std::string& what) { ... });
//   std::unique_ptr<ByteSource> source = openInput(inputs[0], how);  // throws OpenError,
//                                                                    // ReadError
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "byte_source.h"
#include "reconnecting_source.h"
#include "tapped_source.h"

namespace bootrom_classify {

// The name of standard input in messages and in the records' "file".
inline const std::string kStandardInputName = "(standard input)";

// One input: where it comes from, its name in messages, and the label its records carry
// (empty with a single input).
struct Input {
  enum class Kind { File, StandardInput, Followed, Serial } kind;
  std::string path;
  std::string name;
  std::string label;
};

// What the command line names as inputs.
struct InputChoice {
  const std::string& serial;                  // a serial port, or empty
  const std::vector<std::string>& files;      // "-" is standard input
  bool follow;                                // the files are followed as they grow
  const std::vector<std::string>& recursive;  // folders whose regular files are inputs
};

// The inputs in the order they are read: the serial port, the files, then each folder's
// regular files in name order. A folder that cannot be read is told to `folderProblem`
// and the rest listed; links to folders are not followed.
std::vector<Input> listInputs(const InputChoice& choice,
                              const std::function<void(const std::string&)>& folderProblem);

// The input's name as a message quotes it: a path in quotes, "(standard input)" as it is.
std::string quotedName(const Input& input);

// How inputs are opened. `decodeText`: console lines, where a UTF-16 input and byte-order
// marks are recognised; a text that is not well formed is told to `brokenText` with the
// byte position. `note` hears what is no trouble (a followed file truncated, ...).
struct InputOpening {
  std::FILE* standardInput;
  bool decodeText;
  unsigned baud;
  std::function<void(const std::string&)> note;
  std::function<void(const Input&, std::uint64_t position, const std::string& reason)> brokenText;
  // --save: a live input's bytes as received go to `tap` as they are read (below
  // decompression and decoding); with `stampArrivals`, each line stamped with its arrival
  // (stamping_source.h), and the stamped bytes are also what is classified.
  struct Saving {
    ByteTap tap;  // empty: nothing is saved
    bool stampArrivals = false;
  } saving;
  // --reconnect: a serial port that goes away is waited for, and this hears of it; null:
  // its going away is a ReadError.
  const PortWatch* reconnect = nullptr;
  // Called as each input is opened, when set: a tap on all of that input's bytes as read,
  // below decompression and decoding (the summary's content hash).
  std::function<ByteTap()> tapEach;
};

std::unique_ptr<ByteSource> openInput(const Input& input, const InputOpening& how);

}  // namespace bootrom_classify
