// Where the report goes, piece by piece: standard output, or the file of -o when one is
// given, which is replaced only when the report is whole (replacing_file.h). After the
// first failure nothing more is written; close() says what happened, on standard error.
//
//   ReportDestination destination(options.reportOutput, out, err);
//   destination.put(text);                                   // as the report is made
//   if (!destination.close("html", verdict)) return ReportExit_Trouble;
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "replacing_file.h"

namespace bootrom_classify {

class ReportDestination {
 public:
  ReportDestination(const std::string& path, std::ostream& out, std::ostream& err);
  ReportDestination(const ReportDestination&) = delete;
  ReportDestination& operator=(const ReportDestination&) = delete;

  void put(std::string_view text);

  // False, with a message, when the report could not be written whole. A report written
  // to a file is named with `verdict`, so that the terminal still shows the answer; `what`
  // is what was written ("report", "summary").
  bool close(const char* form, const std::string& verdict, const char* what = "report");

 private:
  bool failed() const { return file ? file->error() != 0 : path.empty() && !out; }

  const std::string& path;
  std::ostream& out;
  std::ostream& err;
  std::unique_ptr<ReplacingFile> file;  // null: standard output
};

}  // namespace bootrom_classify
