// Writes what happens during a run, one happening a line, as readable text or as JSON
// Lines. Happenings come from several threads (the host's, the active object's, the
// link's); each line is written whole and in the order the happenings were reported.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "mav_control.h"

namespace wex2host {

class Reporter {
 public:
  Reporter(std::FILE* out, bool json) : out_(out), json_(json) {}

  void phase(const std::string& name, bool confirmed, double ms);
  void update(const std::string& observer, bool value);
  void query(bool value);
  void subscribe(const std::string& observer);
  void engine(const std::string& callback, const nlohmann::json& args);
  void record(const mav::Record& record);
  void note(const std::string& message);
  void link(const std::string& message);  // the engine link's own account, with --verbose  //
                                          // anything else worth a line, e.g. a refusal

 private:
  void write(const nlohmann::json& event, const std::string& text);

  std::mutex mutex_;
  std::FILE* const out_;
  const bool json_;
};

}  // namespace wex2host
