#include "scenario.h"

#include "shown_text.h"

#include <charconv>
#include <limits>
#include <optional>
#include <sstream>

namespace wex2host {

namespace sim = zib::iface::quoni::sim;
using sim::Callback;

const char* const kDefaultScenario =
    R"(# An observer follows the engine link from the first phase to the last.
phase initModule
phase infraRegisterModule
phase registerModule
subscribe A
query
phase connectModule
settle
engine status 2          # a connection report: A goes true
settle
engine mode 1            # already true: nobody is told
settle
engine lost              # A goes false
settle
engine mode 3            # A goes true again
settle
phase recoverInternalModule
phase recoverSynchronizeModule
phase recoverCleanupModule
phase startupExternalModule
phase prepareModule      # A is told the value once more
settle
phase startModule
phase stopModule         # the observers are dropped
engine lost              # stored, but told to nobody
settle
phase infraStopModule
phase disconnectModule
phase terminateModule
)";

namespace {

std::optional<std::int64_t> parseInteger(const std::string& word) {
  std::int64_t value = 0;
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<std::int32_t> parseInt32(const std::string& word) {
  auto v = parseInteger(word);
  if (!v || *v < std::numeric_limits<std::int32_t>::min() ||
      *v > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*v);
}

std::optional<bool> parseBool(const std::string& word) {
  if (word == "true" || word == "1") return true;
  if (word == "false" || word == "0") return false;
  return std::nullopt;
}

// Messages quote a word of the scenario in single quotes, shown as shownText shows it, a
// backslash doubled so that an escape cannot be mistaken for the word; a long word is
// cut short.
constexpr std::size_t kQuotedCharacters = 40;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

std::string quoted(const std::string& word) {
  std::string doubled;
  for (const char c : word) {
    if (c == '\\') doubled += '\\';
    doubled += c;
  }
  return "'" + shownText(doubled, kQuotedCharacters) + "'";
}

// Parses one line's words; throws the message of what is wrong.
struct LineParser {
  std::vector<std::string> words;
  std::string rest;  // the text after the first three words, for startupEvent6

  const std::string& arg(std::size_t i) const {
    if (i >= words.size()) throw quoted(words[0]) + " needs more arguments";
    return words[i];
  }
  void expectCount(std::size_t n) const {
    if (words.size() > n) throw "unexpected " + quoted(words[n]);
    if (words.size() < n) throw quoted(words[0]) + " needs more arguments";
  }
  std::int32_t int32(std::size_t i) const {
    auto v = parseInt32(arg(i));
    if (!v) throw "bad number " + quoted(words[i]);
    return *v;
  }

  Command engine() const {
    const std::string& what = arg(1);
    if (what == "status" || what == "mode") {
      expectCount(3);
      return EngineCommand{
          {what == "status" ? Callback::connectionStatusChanged : Callback::connectionModeChanged,
           int32(2),
           {}}};
    }
    if (what == "lost") {
      expectCount(2);
      return EngineCommand{{Callback::connectionLost, 0, {}}};
    }
    const std::string prefix = "startup";
    if (what.size() == prefix.size() + 1 && what.compare(0, prefix.size(), prefix) == 0 &&
        what.back() >= '1' && what.back() <= '8') {
      const int k = what.back() - '0';
      const auto callback =
          static_cast<Callback>(static_cast<int>(Callback::startupEvent1) + k - 1);
      if (k == 7) {
        expectCount(2);
        return EngineCommand{{callback, 0, {}}};
      }
      if (k == 6) return EngineCommand{{callback, int32(2), rest}};
      expectCount(3);
      auto b = parseBool(arg(2));
      if (!b) throw "bad flag " + quoted(words[2]) + " (true, false, 1 or 0)";
      return EngineCommand{{callback, *b ? 1 : 0, {}}};
    }
    throw "unknown engine callback " + quoted(what) + " (status, mode, lost, startup1 to startup8)";
  }

  Command command() const {
    const std::string& name = words[0];
    if (name == "phase") {
      expectCount(2);
      auto phase = zib::iface::wex2::phaseFromName(words[1]);
      if (!phase) throw "unknown phase " + quoted(words[1]);
      return PhaseCommand{*phase};
    }
    if (name == "phases") return expectCount(1), Command{AllPhasesCommand{}};
    if (name == "subscribe") return expectCount(2), Command{SubscribeCommand{words[1]}};
    if (name == "query") return expectCount(1), Command{QueryCommand{}};
    if (name == "settle") return expectCount(1), Command{SettleCommand{}};
    if (name == "sleep") {
      expectCount(2);
      const auto ms = int32(1);
      if (ms < 0) throw "bad number " + quoted(words[1]);
      return SleepCommand{ms};
    }
    if (name == "engine") return engine();
    throw "unknown command " + quoted(name);
  }
};

LineParser split(const std::string& line) {
  LineParser p;
  std::istringstream in(line);
  std::string word;
  while (in >> word) {
    p.words.push_back(word);
    if (p.words.size() == 3) {
      std::getline(in, p.rest);
      const auto start = p.rest.find_first_not_of(" \t");
      p.rest = start == std::string::npos ? "" : p.rest.substr(start);
      const auto end = p.rest.find_last_not_of(" \t\r");
      p.rest = end == std::string::npos ? "" : p.rest.substr(0, end + 1);
      std::istringstream restWords(p.rest);
      while (restWords >> word) p.words.push_back(word);
      break;
    }
  }
  return p;
}

}  // namespace

ParsedScenario parseScenario(const std::string& text) {
  ParsedScenario out;
  // A byte-order mark, as some editors write at the start of a file, is not a command.
  const bool marked = text.compare(0, 3, kByteOrderMark) == 0;
  std::istringstream in(marked ? text.substr(3) : text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    auto parser = split(line);
    if (parser.words.empty()) continue;
    try {
      out.lines.push_back({number, parser.command()});
    } catch (const std::string& message) {
      out.errors.push_back({number, message});
    }
  }
  return out;
}

}  // namespace wex2host
