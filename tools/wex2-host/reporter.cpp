#include "reporter.h"

#include "shown_text.h"

#include <iomanip>
#include <sstream>

namespace wex2host {

using nlohmann::json;

void Reporter::write(const json& event, const std::string& text) {
  // Texts from the outside (observer ids, engine texts, trace messages) may hold any
  // bytes: invalid UTF-8 becomes U+FFFD so that every line stays valid JSON, and the text
  // form shows controls as escapes so that none reaches the terminal.
  const std::string line =
      json_ ? event.dump(-1, ' ', false, json::error_handler_t::replace) : shownText(text);
  std::lock_guard lock(mutex_);
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

void Reporter::phase(const std::string& name, bool confirmed, double ms) {
  std::ostringstream text;
  text << "phase " << name << (confirmed ? " confirmed in " : " NOT confirmed after ") << std::fixed
       << std::setprecision(3) << ms << " ms";
  write({{"event", "phase"}, {"name", name}, {"confirmed", confirmed}, {"ms", ms}}, text.str());
}

void Reporter::update(const std::string& observer, bool value) {
  write({{"event", "update"}, {"observer", observer}, {"value", value}},
        "update " + observer + " " + (value ? "true" : "false"));
}

void Reporter::query(bool value) {
  write({{"event", "query"}, {"value", value}}, std::string("query ") + (value ? "true" : "false"));
}

void Reporter::subscribe(const std::string& observer) {
  write({{"event", "subscribe"}, {"observer", observer}}, "subscribe " + observer);
}

void Reporter::engine(const std::string& callback, const json& args) {
  std::string text = "engine " + callback;
  for (const auto& a : args) text += " " + (a.is_string() ? a.get<std::string>() : a.dump());
  write({{"event", "engine"}, {"callback", callback}, {"args", args}}, text);
}

void Reporter::record(const mav::Record& r) {
  if (r.kind == mav::Record::Kind::Trace) {
    write(
        {{"event", "trace"},
         {"level", r.level},
         {"domain", r.domain},
         {"function", r.function},
         {"message", r.message}},
        "trace " + std::to_string(r.level) + " " + r.domain + " " + r.function + ": " + r.message);
  } else {
    write({{"event", "fatal"},
           {"code", r.code},
           {"domain", r.domain},
           {"function", r.function},
           {"message", r.message}},
          "fatal " + std::to_string(r.code) + " " + r.domain + " " + r.function + ": " + r.message);
  }
}

void Reporter::note(const std::string& message) {
  write({{"event", "note"}, {"message", message}}, "note " + message);
}

void Reporter::link(const std::string& message) {
  write({{"event", "link"}, {"message", message}}, "link " + message);
}

}  // namespace wex2host
