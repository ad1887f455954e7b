#include "save_file.h"

#include <filesystem>
#include <system_error>

#include "file_identity.h"
#include "messages.h"
#include "quoted_name.h"

namespace bootrom_classify {

namespace {

// What the log's file also is, quoted, when the run reads it or writes its report to it: a
// followed file would grow by what it sends and be read again without end, a FIFO or a
// port would get its own bytes back, the report would replace the capture.
std::optional<std::string> clash(const std::optional<FileIdentity>& log, const Options& options,
                                 const InputIdentities& inputs) {
  if (!log) return std::nullopt;
  if (std::optional<std::string> input = inputs.inputThatIs(log)) return input;
  if (!options.reportOutput.empty() && identityOfName(options.reportOutput) == log) {
    return quotedName(options.reportOutput);
  }
  return std::nullopt;
}

// `same` as clash() names it: "(standard input)" is in parentheses already.
std::string clashMessage(const std::string& log, const std::string& same) {
  const std::string what = same.front() == '(' ? same : "(" + same + ")";
  return shownMessageLine("--save: " + quotedName(log) + " is what the run reads or writes its " +
                          "report to " + what + "; nothing was read");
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

SaveFile::SaveFile(const Options& options, const InputIdentities& inputs)
    : stamps(options.saveStamps) {
  if (options.save.empty()) return;
  if (const std::optional<std::string> stored = notLive(options)) {
    refused = shownMessageLine(*stored);
    return;
  }
  // Looked at by name before it is opened: opening a FIFO that the run reads would wait.
  if (const std::optional<std::string> same =
          clash(identityOfName(options.save), options, inputs)) {
    refused = clashMessage(options.save, *same);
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
  // And again as opened: a file made now (that -o names too, or a name made in a folder)
  // had no identity before.
  if (const std::optional<std::string> same = clash(log->identity(), options, inputs)) {
    refused = clashMessage(log->path(), *same);
    log->removeIfMade();
    log.reset();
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
