#include "save_file.h"

#include <filesystem>
#include <system_error>

#include "messages.h"
#include "quoted_name.h"

namespace bootrom_classify {

namespace {

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return !a.empty() && std::filesystem::equivalent(a, b, error) && !error;
}

// The file the log would write into that the run also reads, or writes the report to: a
// followed file would grow by what it sends and be read again without end.
std::optional<std::string> clash(const Options& options) {
  for (const std::string& input : options.inputs) {
    if (input != "-" && sameFile(input, options.save)) return input;
  }
  if (sameFile(options.serial, options.save)) return options.serial;
  if (sameFile(options.reportOutput, options.save)) return options.reportOutput;
  return std::nullopt;
}

// A FILE that is already a file: --save keeps what arrives (a FIFO, a device, a followed
// file, standard input), and a copy of a regular file would be nothing the ticket lacks.
std::optional<std::string> notLive(const Options& options) {
  if (options.follow || options.inputs.empty() || options.inputs.front() == "-") return {};
  std::error_code error;
  const auto type = std::filesystem::status(options.inputs.front(), error).type();
  if (type != std::filesystem::file_type::regular &&
      type != std::filesystem::file_type::directory) {
    return {};
  }
  return "--save keeps what a live input sends (--serial, --follow FILE, standard input, a FIFO "
         "or a device): " +
         quotedName(options.inputs.front()) + " is a file already; nothing was read";
}

}  // namespace

SaveFile::SaveFile(const Options& options) : stamps(options.saveStamps) {
  if (options.save.empty()) return;
  if (const std::optional<std::string> stored = notLive(options)) {
    refused = shownMessageLine(*stored);
    return;
  }
  if (const std::optional<std::string> same = clash(options)) {
    refused = shownMessageLine("--save: " + quotedName(options.save) +
                               " is what the run reads or writes its report to (" +
                               quotedName(*same) + "); nothing was read");
    return;
  }
  try {
    log = RawLog::open(options.save, options.saveAppend, std::chrono::system_clock::now());
  } catch (const RawLogError& e) {
    refused =
        shownMessageLine(e.exists ? "--save: " + quotedName(e.path) +
                                        " exists; give --save-append to add to it. Nothing was read"
                                  : "--save: cannot write " + quotedName(e.path) + ": " + e.what() +
                                        ". Nothing was read");
    return;
  }
  if (log->path() != options.save) madeName = "saving the input to " + quotedName(log->path());
}

InputOpening::Saving SaveFile::saving(std::function<void(const std::string&)> problem) {
  if (!log) return {};
  return {[this, problem = std::move(problem)](const char* bytes, std::size_t size) {
            if (const std::optional<std::string> failure = log->write(bytes, size)) {
              problem("cannot write the saved input " + quotedName(log->path()) + ": " + *failure +
                      "; it ends here, the classification goes on");
            }
          },
          stamps};
}

}  // namespace bootrom_classify
