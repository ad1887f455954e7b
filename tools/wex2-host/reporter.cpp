#include "reporter.h"

#include "host_shown_text.h"
#include "link_event.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace wex2host {

using nlohmann::json;

namespace {

// A failed expectation names at most this many of the happenings it looked at.
constexpr std::size_t kHappeningsShown = 8;

// Ten happenings give the first eight, separated by commas, and then " and 2 more"; an empty list
// gives "nothing".
std::string listed(const std::vector<std::string>& happened) {
  if (happened.empty()) return "nothing";
  std::string text;
  for (std::size_t i = 0; i < happened.size() && i < kHappeningsShown; ++i) {
    text += (i ? ", " : "") + happened[i];
  }
  if (happened.size() > kHappeningsShown) {
    text += " and " + std::to_string(happened.size() - kHappeningsShown) + " more";
  }
  return text;
}

// A run without trouble reads "end: module unloaded; 0 fatal diagnostics; 0 expectations failed;
// exit 0". The --strict count appears only when it is not zero.
std::string endText(const RunOutcome& o) {
  std::string text = o.unloaded ? "end: module unloaded" : "end: module kept loaded";
  if (!o.unloaded) text += " (" + o.keptBecause + ")";
  text += "; " + std::to_string(o.fatalDiagnostics) + " fatal diagnostics; " +
          std::to_string(o.failed.size()) + " expectations failed";
  if (!o.strictFailures.empty()) {
    text += "; " + std::to_string(o.strictFailures.size()) + " --strict failures";
  }
  return text + "; exit " + std::to_string(o.exitCode);
}

}  // namespace

Reporter::Reporter(Streams streams, bool json, std::string source)
    : streams_(streams), json_(json), source_(std::move(source)) {}

void Reporter::write(json event, const std::string& text, const Happening* happening) {
  // Held from storing the happening to flushing the line, so happenings_, "seq" and the output
  // agree on one order across threads. The mutex is not recursive: neither this nor failure() may
  // be called with it held.
  std::lock_guard lock(mutex_);
  if (happening) happenings_.push_back(*happening);
  event["seq"] = ++written_;
  event["us"] = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now() - start_)
                    .count();
  // Texts from the outside (observer ids, engine texts, trace messages) may hold any
  // bytes: invalid UTF-8 becomes U+FFFD so that every line stays valid JSON, and the text
  // form shows controls as escapes so that none reaches the terminal.
  const std::string line =
      json_ ? event.dump(-1, ' ', false, json::error_handler_t::replace) : shownText(text);
  std::fprintf(streams_.out, "%s\n", line.c_str());
  // Flushed line by line, so that what was told before a crash or a hang is not left in the
  // buffer.
  std::fflush(streams_.out);
}

void Reporter::phase(const std::string& name, bool confirmed, double ms) {
  std::ostringstream text;
  // Three decimals, so 1.5 is written as "1.500 ms"; the JSON form keeps the number as it came.
  text << "phase " << name << (confirmed ? " confirmed in " : " NOT confirmed after ") << std::fixed
       << std::setprecision(3) << ms << " ms";
  const Happening h{Happening::Kind::Phase, name, confirmed};
  write({{"event", "phase"}, {"name", name}, {"confirmed", confirmed}, {"ms", ms}}, text.str(), &h);
}

void Reporter::update(const std::string& observer, bool value) {
  const Happening h{Happening::Kind::Update, observer, value};
  write({{"event", "update"}, {"observer", observer}, {"value", value}},
        "update " + observer + " " + (value ? "true" : "false"), &h);
}

void Reporter::query(bool value) {
  const Happening h{Happening::Kind::Query, {}, value};
  write({{"event", "query"}, {"value", value}}, std::string("query ") + (value ? "true" : "false"),
        &h);
}

void Reporter::subscribe(const std::string& observer) {
  // Passes no happening, so subscriptions are printed but never enter a window; the same goes for
  // engine, trace, link and note lines.
  write({{"event", "subscribe"}, {"observer", observer}}, "subscribe " + observer);
}

void Reporter::engine(const std::string& callback, const json& args,
                      const std::string& notDelivered) {
  std::string text = "engine " + callback;
  // A string is taken as it is, since dump() would put it in quotes: the arguments [4,"abc"] add "
  // 4 abc" to the text.
  for (const auto& a : args) text += " " + (a.is_string() ? a.get<std::string>() : a.dump());
  json event = {{"event", "engine"},
                {"callback", callback},
                {"args", args},
                {"delivered", notDelivered.empty()}};
  if (!notDelivered.empty()) {
    text += " (not delivered: " + notDelivered + ")";
    event["notDelivered"] = notDelivered;
  }
  write(event, text);
}

void Reporter::record(const mav::Record& r) {
  // Traces are only written. A record of any other kind is treated as fatal and kept, so that
  // expectations can name it and fatalDiagnostics() counts it.
  if (r.kind == mav::Record::Kind::Trace) {
    write(
        {{"event", "trace"},
         {"level", r.level},
         {"domain", r.domain},
         {"function", r.function},
         {"message", r.message}},
        "trace " + std::to_string(r.level) + " " + r.domain + " " + r.function + ": " + r.message);
    return;
  }
  const Happening h{Happening::Kind::Fatal, r.message, false};
  write({{"event", "fatal"},
         {"code", r.code},
         {"domain", r.domain},
         {"function", r.function},
         {"message", r.message}},
        "fatal " + std::to_string(r.code) + " " + r.domain + " " + r.function + ": " + r.message,
        &h);
}

void Reporter::note(const std::string& message) {
  write({{"event", "note"}, {"message", message}}, "note " + message);
}

void Reporter::link(const std::string& journalLine) {
  json event = linkFields(journalLine);
  // Set after the fields of the journal line, so that a field named "event" cannot replace the
  // kind of the record.
  event["event"] = "link";
  write(event, "link " + journalLine);
}

void Reporter::expectation(int line, const std::string& expected, bool met,
                           const std::vector<std::string>& happened) {
  // Told on the failure stream in both output forms, with the list cut at kHappeningsShown; the
  // JSON record below carries the whole list. In text form a met expectation writes nothing.
  if (!met) failure(line, "expected " + expected + "\n  happened instead: " + listed(happened));
  if (!json_) return;
  json event = {{"event", "expect"}, {"line", line}, {"expected", expected}, {"met", met}};
  if (!met) event["happened"] = happened;
  write(event, {});
}

void Reporter::failure(int line, const std::string& what) {
  const std::string where = line > 0 ? source_ + ":" + std::to_string(line) : "wex2-host";
  // The lock of write() is taken here too, so the two kinds of line do not mix when both streams
  // lead to the same terminal.
  std::lock_guard lock(mutex_);
  std::fprintf(streams_.failures, "%s: %s\n", where.c_str(), what.c_str());
  std::fflush(streams_.failures);
}

void Reporter::end(const RunOutcome& o) {
  json failed = json::array();
  for (const auto& f : o.failed) failed.push_back({{"line", f.line}, {"expected", f.expected}});
  json event = {{"event", "end"},
                {"module", o.unloaded ? "unloaded" : "kept"},
                {"fatal", o.fatalDiagnostics},
                {"failed", failed},
                {"strictFailures", o.strictFailures},
                {"exit", o.exitCode}};
  // Present only for a module kept loaded, whereas "failed" and "strictFailures" are written even
  // when empty.
  if (!o.unloaded) event["keptBecause"] = o.keptBecause;
  write(event, endText(o));
}

std::vector<Happening> Reporter::happeningsFrom(std::size_t from) const {
  std::lock_guard lock(mutex_);
  // Nothing new gives an empty window. With 5 happenings, from = 3 returns those at indices 3 and
  // 4, copied under the lock because other threads may append meanwhile.
  if (from >= happenings_.size()) return {};
  return {happenings_.begin() + static_cast<std::ptrdiff_t>(from), happenings_.end()};
}

std::size_t Reporter::fatalDiagnostics() const {
  std::lock_guard lock(mutex_);
  // Counts over the whole run, whatever windows the happenings were in and whether an expectation
  // named them.
  return static_cast<std::size_t>(
      std::count_if(happenings_.begin(), happenings_.end(),
                    [](const Happening& h) { return h.kind == Happening::Kind::Fatal; }));
}

}  // namespace wex2host
