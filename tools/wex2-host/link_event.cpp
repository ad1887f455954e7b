#include "link_event.h"

#include "journal_sentences.h"

namespace wex2host {

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

nlohmann::json linkFields(const std::string& line) {
  for (const auto& form : zib::iface::quoni::sim::kJournalForms) {
    const std::string before = form.before, after = form.after;
    if (line.size() > before.size() + after.size() && line.compare(0, before.size(), before) == 0 &&
        endsWith(line, after)) {
      return {{"action", form.name},
              {"client", line.substr(before.size(), line.size() - before.size() - after.size())}};
    }
  }
  return {{"action", "other"}, {"message", line}};
}

}  // namespace wex2host
