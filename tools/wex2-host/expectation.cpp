#include "expectation.h"

#include "host_shown_text.h"

namespace wex2host {

namespace {

const char* boolText(bool value) { return value ? "true" : "false"; }

bool matches(const Expectation& e, const Happening& h) {
  using K = Expectation::Kind;
  switch (e.kind) {
    case K::Update:
      return h.kind == Happening::Kind::Update && h.subject == e.subject && h.value == e.value;
    case K::Query:
      return h.kind == Happening::Kind::Query && h.value == e.value;
    case K::Fatal:
      return h.kind == Happening::Kind::Fatal && h.subject.find(e.subject) != std::string::npos;
    case K::Phase:
      return h.kind == Happening::Kind::Phase && h.subject == e.subject && h.value;
    default:
      return false;
  }
}

// What `expect nothing` rules out: the module telling an observer or reporting a fault
// on its own. Phases confirmed and queries answered are the host's own commands.
bool isSomething(const Happening& h) {
  return h.kind == Happening::Kind::Update || h.kind == Happening::Kind::Fatal;
}

}  // namespace

std::string describe(const Happening& h) {
  switch (h.kind) {
    case Happening::Kind::Phase:
      return "phase " + h.subject + (h.value ? " confirmed" : " not confirmed");
    case Happening::Kind::Update:
      return "update " + shownText(h.subject) + " " + boolText(h.value);
    case Happening::Kind::Query:
      return std::string("query ") + boolText(h.value);
    case Happening::Kind::Fatal:
      return "fatal \"" + shownText(h.subject) + "\"";
  }
  return "?";
}

const std::vector<std::string>& expectationNames() {
  static const std::vector<std::string> names = {"update",  "query",    "fatal", "phase",
                                                 "nothing", "unloaded", "kept"};
  return names;
}

bool isAboutTheEnd(const Expectation& e) {
  return e.kind == Expectation::Kind::Unloaded || e.kind == Expectation::Kind::Kept;
}

std::string describe(const Expectation& e) {
  using K = Expectation::Kind;
  switch (e.kind) {
    case K::Update:
      return "update " + shownText(e.subject) + " " + boolText(e.value);
    case K::Query:
      return std::string("query ") + boolText(e.value);
    case K::Fatal:
      return "fatal \"" + shownText(e.subject) + "\"";
    case K::Phase:
      return "phase " + e.subject + " confirmed";
    case K::Nothing:
      return "nothing";
    case K::Unloaded:
      return "unloaded";
    case K::Kept:
      return "kept";
  }
  return "?";
}

std::optional<std::size_t> findMet(const Expectation& e, const std::vector<Happening>& window,
                                   std::size_t from) {
  if (e.kind == Expectation::Kind::Nothing) {
    for (std::size_t i = from; i < window.size(); ++i) {
      if (isSomething(window[i])) return std::nullopt;
    }
    return from;
  }
  for (std::size_t i = from; i < window.size(); ++i) {
    if (matches(e, window[i])) return i + 1;
  }
  return std::nullopt;
}

}  // namespace wex2host
