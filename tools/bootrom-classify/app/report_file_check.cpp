#include "report_file_check.h"

#include <filesystem>
#include <system_error>

namespace bootrom_classify {

namespace fs = std::filesystem;

namespace {

// The tool's names are UTF-8; std::filesystem takes a narrow name in the system's encoding.
fs::path pathOf(const std::string& name) { return fs::u8path(name); }

// Whether `file` lies below `folder` (both existing).
bool below(const fs::path& file, const fs::path& folder) {
  std::error_code error;
  const fs::path in = fs::canonical(folder, error);
  if (error) return false;
  // Climbs from the file's resolved folder: for /a/b/x.log and folder /a it tries /a/b, then /a.
  // Whole paths are compared, so /a/bc is not below /a/b.
  for (fs::path at = fs::canonical(file, error).parent_path(); !error && !at.empty();
       at = at.parent_path()) {
    if (at == in) return true;
    // The root's parent is the root itself, so without this the loop would not end.
    if (at == at.root_path()) break;
  }
  return false;
}

}  // namespace

std::optional<std::string> reportFileIsAnInput(const Options& options,
                                               const InputIdentities& inputs) {
  if (options.reportOutput.empty()) return std::nullopt;
  const std::optional<FileIdentity> file = identityOfName(options.reportOutput);
  if (!file) return std::nullopt;  // a new file is no input
  const std::string refusal = "the report file '" + options.reportOutput +
                              "' is an input; it would replace the capture (--output)";
  if (inputs.inputThatIs(file)) return refusal;
  const fs::path output = pathOf(options.reportOutput);
  for (const std::string& folder : options.recursive) {
    if (below(output, pathOf(folder))) return refusal;
  }
  return std::nullopt;
}

}  // namespace bootrom_classify
