/*
 * Writes a text in pieces to standard output or a file and reports the outcome once, in close().
 * The first file error is kept in `error`, which makes later put() calls do nothing. The path is
 * held by reference, so the caller's string must outlive the object.
 */
#include "report_destination.h"

#include <cerrno>
#include <cstring>

#include "descriptor_output.h"
#include "file_names.h"
#include "messages.h"
#include "quoted_name.h"

namespace bootrom_classify {

ReportDestination::ReportDestination(const std::string& path, std::ostream& out, std::ostream& err)
    : path(path), out(out), err(err) {
  if (path.empty()) return;
  file = openFile(path, "wb");
  // A failed open is kept as an error, so put() does not send the file's text to standard output
  // instead.
  if (!file) error = errno;
}

ReportDestination::~ReportDestination() {
  if (file) std::fclose(file);
}

void ReportDestination::put(std::string_view text) {
  if (failed() || text.empty()) return;
  if (!file) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  } else if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
    error = errno;
  }
}

bool ReportDestination::close(const char* form, const std::string& verdict, const char* what) {
  if (path.empty()) {
    out.flush();
    if (out) return true;
    err << messageLine("write error: " + writeErrorText(out));
    return false;
  }
  if (file) {
    // Buffered text may fail only here or in fclose, so both are checked; an earlier error is not
    // overwritten.
    if (!failed() && std::fflush(file) != 0) error = errno;
    if (std::fclose(file) != 0 && !failed()) error = errno;
    // Keeps the destructor from closing the file a second time.
    file = nullptr;
  }
  if (failed()) {
    err << messageLine(std::string("cannot write the ") + what + " to " + quotedName(path) + ": " +
                       std::strerror(error));
    return false;
  }
  err << messageLine(std::string(form) + " " + what + " written to " + path +
                     "; verdict: " + verdict);
  return true;
}

}  // namespace bootrom_classify
