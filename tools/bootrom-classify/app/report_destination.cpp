#include "report_destination.h"

#include <cstring>

#include "descriptor_output.h"
#include "messages.h"
#include "quoted_name.h"

namespace bootrom_classify {

ReportDestination::ReportDestination(const std::string& path, std::ostream& out, std::ostream& err)
    : path(path), out(out), err(err) {
  if (!path.empty()) file = std::make_unique<ReplacingFile>(path);
}

void ReportDestination::put(std::string_view text) {
  if (failed() || text.empty()) return;
  if (file) {
    file->write(text.data(), text.size());
  } else {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
}

bool ReportDestination::close(const char* form, const std::string& verdict, const char* what) {
  if (path.empty()) {
    out.flush();
    if (out) return true;
    err << messageLine("write error: " + writeErrorText(out));
    return false;
  }
  if (const int error = file->commit()) {
    err << shownMessageLine(std::string("cannot write the ") + what + " to " + quotedName(path) +
                            ": " + std::strerror(error));
    return false;
  }
  // The name is the user's, and may hold what a terminal would obey: shown, not written.
  err << shownMessageLine(std::string(form) + " " + what + " written to " + path +
                          "; verdict: " + verdict);
  return true;
}

}  // namespace bootrom_classify
