#include "link_event.h"

namespace wex2host {

namespace {

struct Form {
  const char* action;
  const char* before;  // the text before the client's name
  const char* after;   // and after it
};

// Longest first where one form begins another.
constexpr Form kForms[] = {
    {"session-opened", "quoni: session opened by ", ""},
    {"session-closed", "quoni: session of ", " closed"},
    {"registration-released", "quoni: start-up registration of ", " released"},
    {"registration-made", "quoni: start-up registration of ", ""},
};

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

nlohmann::json linkFields(const std::string& line) {
  for (const auto& form : kForms) {
    const std::string before = form.before, after = form.after;
    if (line.size() > before.size() + after.size() && line.compare(0, before.size(), before) == 0 &&
        endsWith(line, after)) {
      return {{"action", form.action},
              {"client", line.substr(before.size(), line.size() - before.size() - after.size())}};
    }
  }
  return {{"action", "other"}, {"message", line}};
}

}  // namespace wex2host
