/*
 * Turns the choices of the command line into one flat list of inputs, then builds the chain of
 * sources for one input at a time. listInputs settles the order and the kind of each input, and
 * openInput switches on that kind. The chain grows from the inside out: the raw source, the taps
 * of saved(), decompression for the kinds that take it, and decoded() outermost. The taps
 * therefore get the bytes before they are unpacked or decoded.
 */
#include "input_opening.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "descriptor_source.h"
#include "follow_source.h"
#include "gzip_source.h"
#include "quoted_name.h"
#include "serial_source.h"
#include "stamping_source.h"
#include "text_encoding_source.h"

#if defined(_WIN32)
#include <io.h>
#define KELS_FILENO _fileno
#else
#include <stdio.h>
#define KELS_FILENO fileno
#endif

namespace bootrom_classify {

namespace {

void collectFiles(const std::string& folder, std::vector<std::string>& files,
                  const std::function<void(const std::string&)>& folderProblem) {
  // Names are UTF-8 both ways, whatever the system's own encoding of names.
  std::error_code error;
  std::filesystem::directory_iterator it(std::filesystem::u8path(folder), error), end;
  for (; !error && it != end; it.increment(error)) {
    std::error_code unknown;
    // is_directory looks through a link, so the is_symlink test is what keeps a link to a parent
    // folder from recursing round in a loop. A link to a regular file passes the next test and is
    // listed.
    if (it->is_directory(unknown) && !it->is_symlink(unknown)) {
      collectFiles(it->path().u8string(), files, folderProblem);
    } else if (it->is_regular_file(unknown)) {
      files.push_back(it->path().u8string());
    }
  }
  // Files found before the failure stay in the list. A nested folder reports its own failure from
  // its own call, and the folder above it goes on.
  if (error) folderProblem("cannot read the folder " + quotedName(folder) + ": " + error.message());
}

// Console lines: the text of the input, UTF-16 and byte-order marks recognised.
std::unique_ptr<ByteSource> decoded(const Input& input, const InputOpening& how,
                                    std::unique_ptr<ByteSource> source) {
  if (!how.decodeText) return source;
  return withTextDecoding(
      std::move(source),
      [broken = how.brokenText, &input](std::uint64_t position, const std::string& reason) {
        // `input` is held by reference, so the Input must outlive the source returned here, and a
        // vector that holds it must not reallocate meanwhile. The callback itself is copied.
        broken(input, position, reason);
      });
}

// A live input's own bytes, tapped for --save (stamped first with --save-stamps), and
// every input's for tapEach.
std::unique_ptr<ByteSource> saved(const InputOpening& how, std::unique_ptr<ByteSource> source) {
  // This tap sits below the stamping, so it gets the bytes as read even when saving.tap gets them
  // stamped.
  if (how.tapEach) source = withTap(std::move(source), how.tapEach());
  if (!how.saving.tap) return source;
  if (how.saving.stampArrivals) source = withArrivalStamps(std::move(source));
  return withTap(std::move(source), how.saving.tap);
}

}  // namespace

std::vector<Input> listInputs(const InputChoice& choice,
                              const std::function<void(const std::string&)>& folderProblem) {
  std::vector<Input> inputs;
  auto add = [&](Input::Kind kind, const std::string& path) {
    const std::string name = kind == Input::Kind::StandardInput ? kStandardInputName : path;
    inputs.push_back({kind, path, name, name});
  };
  if (!choice.serial.empty()) add(Input::Kind::Serial, choice.serial);
  for (const std::string& name : choice.files) {
    add(name == "-"     ? Input::Kind::StandardInput
        : choice.follow ? Input::Kind::Followed
                        : Input::Kind::File,
        name);
  }
  for (const std::string& folder : choice.recursive) {
    std::vector<std::string> files;
    collectFiles(folder, files, folderProblem);
    // Whole paths compare byte by byte, so "log10" comes before "log2". Each folder is sorted by
    // itself, which keeps the folders in the order given.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) add(Input::Kind::File, file);
  }
  return inputs;
}

std::string quotedName(const Input& input) {
  return input.kind == Input::Kind::StandardInput ? input.name : quotedName(input.name);
}

std::unique_ptr<ByteSource> openInput(const Input& input, const InputOpening& how) {
  switch (input.kind) {
    case Input::Kind::StandardInput:
      return decoded(input, how,
                     withDecompression(saved(how, std::make_unique<DescriptorSource>(
                                                      KELS_FILENO(how.standardInput), false))));
    case Input::Kind::File:  // live (a FIFO, a device): --save refuses a regular file
      return decoded(input, how, withDecompression(saved(how, openDescriptorFile(input.path))));
    case Input::Kind::Followed:
      if (startsCompressed(input.path)) {
        how.note(quotedName(input) + " is compressed; read whole, not followed");
        return decoded(input, how, withDecompression(saved(how, openDescriptorFile(input.path))));
      }
      // withDecompression stays out of this chain: its look at the first two bytes takes kRestart
      // for the end and would drop it.
      return decoded(input, how, saved(how, openFollowed(input.path, how.note)));
    case Input::Kind::Serial:
      return decoded(input, how,
                     saved(how, how.reconnect ? openReconnectingSerialPort(input.path, how.baud,
                                                                           *how.reconnect)
                                              : openSerialPort(input.path, how.baud)));
  }
  return nullptr;
}

}  // namespace bootrom_classify
