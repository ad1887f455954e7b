#include "scenario.h"

#include "host_shown_text.h"
#include "nearest_name.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <sstream>

namespace wex2host {

namespace sim = zib::iface::quoni::sim;
using sim::Callback;

// Settles after each engine event, so that its updates are reported before the next event is sent.
// It has no expect lines, hence no expectation in it can fail.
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
  // The whole word must be used up: "12x" stops early and is refused, as are an empty word, a
  // value beyond 64 bits and "+5", since from_chars takes a minus sign but no plus.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<std::int32_t> parseInt32(const std::string& word) {
  auto v = parseInteger(word);
  // Read as 64 bits first, so 2147483648 is recognised as a number and then refused here instead
  // of being wrapped by the cast.
  if (!v || *v < std::numeric_limits<std::int32_t>::min() ||
      *v > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*v);
}

// Every command a line may begin with, for the nearest one to a mistyped word.
const std::vector<std::string> kCommandNames = {"phase",  "phases", "subscribe", "query",
                                                "engine", "settle", "sleep",     "expect"};
// Serves only the suggestions for a mistyped name. LineParser::engine() decides what is accepted,
// so a new callback needs a change in both places.
const std::vector<std::string> kEngineNames = {"status",   "mode",     "lost",     "startup1",
                                               "startup2", "startup3", "startup4", "startup5",
                                               "startup6", "startup7", "startup8"};

std::vector<std::string> phaseNames() {
  std::vector<std::string> names;
  for (auto phase : zib::iface::wex2::kPhaseOrder)
    names.emplace_back(zib::iface::wex2::phaseName(phase));
  return names;
}

// The carriage return is included because getline leaves it at the end of lines from files with
// CRLF endings. For "  a b " the first and last kept positions are 2 and 4, which gives a length
// of 3.
std::string trimmed(const std::string& text) {
  const auto start = text.find_first_not_of(" \t\r");
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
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

// Doubling comes before shownText(), so the escapes that shownText() adds keep their single
// backslash: a\b is shown as 'a\\b'. The doubled characters count towards the limit.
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
  std::string line;  // without its comment
  // Holds at least one word whenever command() runs, as parseScenario() skips lines without words;
  // words[0] is read on that condition.
  std::vector<std::string> words;
  std::string rest;  // the text after the first three words, for startupEvent6

  const std::string& arg(std::size_t i) const {
    if (i >= words.size()) throw quoted(words[0]) + " needs more arguments";
    return words[i];
  }
  // The count includes the command word itself: "phase initModule" is 2. A surplus is reported by
  // its first extra word.
  void expectCount(std::size_t n) const {
    if (words.size() > n) throw "unexpected " + quoted(words[n]);
    if (words.size() < n) throw quoted(words[0]) + " needs more arguments";
  }
  bool flag(std::size_t i) const {
    auto b = parseBool(arg(i));
    if (!b) throw "bad flag " + quoted(words[i]) + " (true, false, 1 or 0)";
    return *b;
  }
  // Returns the word unchanged once it is known to name a phase, because an expectation stores the
  // name as text.
  std::string phaseNamed(const std::string& word) const {
    if (!zib::iface::wex2::phaseFromName(word)) {
      throw "unknown phase " + quoted(word) + didYouMean(word, phaseNames());
    }
    return word;
  }
  // The text of `expect fatal "TEXT"`: all between the first and the last double quote.
  std::string quotedText() const {
    // Taken from the line and not from the words, so the spacing inside the quotes survives. The
    // search for the second word starts behind the first.
    const auto afterFirst = line.find(words[0]) + words[0].size();
    const auto text = trimmed(line.substr(line.find(words[1], afterFirst) + words[1].size()));
    // Two quotes and at least one character between them make 3, so an empty text "" is refused.
    if (text.size() < 3 || text.front() != '"' || text.back() != '"') {
      // Made a std::string explicitly: parseScenario() catches only that type, and a thrown
      // literal would pass it by.
      throw std::string(
          "'fatal' takes a text in double quotes, e.g. expect fatal \"Already "
          "subscribed\"");
    }
    return text.substr(1, text.size() - 2);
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
    // Exactly one digit from 1 to 8 may follow the prefix; "startup12" fails the length check and
    // "startup9" the range.
    if (what.size() == prefix.size() + 1 && what.compare(0, prefix.size(), prefix) == 0 &&
        what.back() >= '1' && what.back() <= '8') {
      const int k = what.back() - '0';
      // Relies on the start-up callbacks having consecutive enumerator values: "startup3" gives k
      // = 3 and so startupEvent1 + 2.
      const auto callback =
          static_cast<Callback>(static_cast<int>(Callback::startupEvent1) + k - 1);
      if (k == 7) {
        expectCount(2);
        return EngineCommand{{callback, 0, {}}};
      }
      // No expectCount() here, since the text may hold any number of words: "engine startup6 4 two
      // words" gives the value 4 and the text "two words". A missing number is still refused by
      // int32().
      if (k == 6) return EngineCommand{{callback, int32(2), rest}};
      expectCount(3);
      return EngineCommand{{callback, flag(2) ? 1 : 0, {}}};
    }
    throw "unknown engine callback " + quoted(what) + didYouMean(what, kEngineNames) +
        " (status, mode, lost, startup1 to startup8)";
  }

  Command expect() const {
    using K = Expectation::Kind;
    const std::string& what = arg(1);
    // The comma operator runs expectCount() first, so words[2] is read only once it is known to
    // exist. The fatal case skips the count because its text may contain spaces.
    if (what == "update") return expectCount(4), ExpectCommand{{K::Update, words[2], flag(3)}};
    if (what == "query") return expectCount(3), ExpectCommand{{K::Query, {}, flag(2)}};
    if (what == "phase")
      return expectCount(3), ExpectCommand{{K::Phase, phaseNamed(words[2]), false}};
    if (what == "fatal") return ExpectCommand{{K::Fatal, quotedText(), false}};
    if (what == "nothing") return expectCount(2), ExpectCommand{{K::Nothing, {}, false}};
    if (what == "unloaded") return expectCount(2), ExpectCommand{{K::Unloaded, {}, false}};
    if (what == "kept") return expectCount(2), ExpectCommand{{K::Kept, {}, false}};
    throw "unknown expectation " + quoted(what) + didYouMean(what, expectationNames()) +
        " (update, query, fatal, phase, nothing, unloaded, kept)";
  }

  Command command() const {
    const std::string& name = words[0];
    if (name == "phase") {
      expectCount(2);
      // The dereference relies on phaseNamed() having thrown for an unknown name.
      return PhaseCommand{*zib::iface::wex2::phaseFromName(phaseNamed(words[1]))};
    }
    if (name == "phases") return expectCount(1), Command{AllPhasesCommand{}};
    if (name == "subscribe") return expectCount(2), Command{SubscribeCommand{words[1]}};
    if (name == "query") return expectCount(1), Command{QueryCommand{}};
    if (name == "settle") return expectCount(1), Command{SettleCommand{}};
    if (name == "sleep") {
      expectCount(2);
      const auto ms = int32(1);
      // Zero is accepted; only a negative time is refused.
      if (ms < 0) throw "bad number " + quoted(words[1]);
      return SleepCommand{ms};
    }
    if (name == "engine") return engine();
    if (name == "expect") return expect();
    throw "unknown command " + quoted(name) + didYouMean(name, kCommandNames);
  }
};

LineParser split(const std::string& line) {
  LineParser p;
  p.line = line;
  std::istringstream in(line);
  std::string word;
  while (in >> word) {
    p.words.push_back(word);
    // After three words the remainder is kept whole for startupEvent6, and also split into words
    // so that expectCount() notices surplus ones. "engine startup6 4 hi there" yields five words
    // and the rest "hi there".
    if (p.words.size() == 3) {
      std::getline(in, p.rest);
      p.rest = trimmed(p.rest);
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
  const bool marked = text.compare(0, 3, kUtf8ByteOrderMark) == 0;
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
  // How the run ended is known only at its end: no command may follow such a line.
  for (std::size_t i = 0; i + 1 < out.lines.size(); ++i) {
    const auto* expect = std::get_if<ExpectCommand>(&out.lines[i].command);
    if (expect && isAboutTheEnd(expect->expectation)) {
      out.errors.push_back({out.lines[i].number, "'expect " + describe(expect->expectation) +
                                                     "' must be the last command"});
    }
  }
  std::stable_sort(out.errors.begin(), out.errors.end(),
                   [](const auto& a, const auto& b) { return a.line < b.line; });
  return out;
}

}  // namespace wex2host
