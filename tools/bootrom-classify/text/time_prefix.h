// TimePrefix removes the time stamp that a capture program wrote in front of a console
// line and keeps it as a TimeStamp. The built-in forms: ISO 8601 date and time, a
// syslog-like "Dec 22 10:00:01", a time of day alone, the kernel log's "[   12.345678]"
// and "[12.345678 0.000100]", and "[Tue Dec 22 10:00:01.123 2026]"; each with or without
// fractions of a second and (but the kernel forms) with or without brackets. A custom
// form is a regular expression given by the user.
//
// The rule for the built-in forms (the README's "Time stamps" says the same): in console
// mode a line that begins with a built-in form loses it, with the blanks and tabs after
// it, wherever the line stands in the input and whichever form the lines before it had;
// every other line stays as it is. Each piece of a line redrawn with carriage returns is
// such a line too. So stamps switched on part-way through a capture, switched off and on
// again, or written in another form by a later run appended to the same log are each
// removed where they stand, and a banner line is just a line without a stamp. (--lines
// exact removes no prefix unless --prefix gives one.)
//
// Two stamps, one behind the other (the arrival stamp of --save-stamps or a terminal
// program's in front of the console's own), are both taken off. The line keeps the outer
// one's time: that stamp is on every line the program wrote, on one scale, with a date,
// and goes on across a reset of the engine, while the console's may be missing from its
// banner, count from its start, and start again when it boots. With a form of the user's
// (--prefix), an arrival stamp in front of it is taken off first, and the line keeps that
// time; a line where the form matches only as it stands (the form takes in the stamp
// itself) loses what the form matches, and one where the form matches nowhere still loses
// the arrival stamp.
//
// Why this never costs a capture without stamps a record: every classifier pattern
// matches the whole line and begins with "DLM,", "EXT," or "ECODE,", and no built-in
// form can begin so (each begins with a digit, "[", or a month or day name and a blank).
// A line that begins with a form therefore matches no pattern as it stands: taking the
// form away can only add the records of the text behind it, and every record that
// --lines exact finds stays. A line whose own text merely starts like a stamp
// ("10:00:01 ready") loses that start and still gives no record; one whose text after it
// is boot-ROM text ("10:00:01 DLM,DEEPSLEEP IN") is a stamped line by every sign and
// gives that text's record. Should a pattern ever accept another beginning, this rule
// must be looked at again (a test checks the patterns' beginnings).
//
// Cost: a line is passed over after one table look-up of its first byte unless that byte
// can begin a form; then a byte at a fixed place of each bare form is looked at, and the
// forms are read by hand, not by regular expressions, the one found last on the thread
// first, so that a stamped line costs little beside classifying it (a test holds the
// reader to the expressions that first described the forms).
//
//   const TimePrefix* prefix = setting.prefix();  // null with --prefix none
//   TimeStamp stamp;
//   if (prefix != nullptr && prefix->strip(line, stamp)) { /* line is without it */ }
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/regex.hpp>

#include "time_stamp.h"

namespace bootrom_classify {

class TimePrefix {
 public:
  // A form of the user's: a Boost regular expression (Perl syntax) matched at the start of
  // the line, or behind an arrival stamp (above); its group named "time", else the whole
  // match, gives the time. Throws
  // boost::regex_error when the expression is not valid.
  static std::shared_ptr<const TimePrefix> custom(const std::string& expression);
  // Every built-in form, by the rule above, two deep.
  static const TimePrefix& builtIn();

  // When `line` starts with this form: removes the prefix from `line`, sets `stamp`.
  // Safe to call from several threads at once.
  bool strip(std::string_view& line, TimeStamp& stamp) const {
    // Most lines of a capture leave here, without a call.
    if (firstBytes != nullptr &&
        (line.empty() || firstBytes[static_cast<unsigned char>(line.front())] == 0)) {
      return false;
    }
    return stripFrom(line, stamp);
  }

  // Seconds for a time text as one of the built-in forms writes it (see TimeStamp); sets
  // `daily` where given when the form is a time of day alone.
  static std::optional<double> secondsOf(std::string_view timeText, bool* daily = nullptr);

  explicit TimePrefix(const boost::regex& customExpression) : expression(customExpression) {}

 private:
  TimePrefix() = default;
  bool stripFrom(std::string_view& line, TimeStamp& stamp) const;
  bool stripCustom(std::string_view& line, TimeStamp& stamp) const;

  boost::regex expression;  // a custom form's; empty for the built-in forms
  // The built-in forms: for each byte, non-zero when a form can begin with it; null for
  // a custom form.
  const std::uint32_t* firstBytes = nullptr;
};

// How the time prefix of the lines is found.
struct PrefixSetting {
  enum class Mode { BuiltIn, None, Custom } mode = Mode::BuiltIn;
  std::shared_ptr<const TimePrefix> custom;  // with Mode::Custom

  // The prefix to remove from each line; null for none.
  const TimePrefix* prefix() const {
    return mode == Mode::BuiltIn  ? &TimePrefix::builtIn()
           : mode == Mode::Custom ? custom.get()
                                  : nullptr;
  }
};

}  // namespace bootrom_classify
