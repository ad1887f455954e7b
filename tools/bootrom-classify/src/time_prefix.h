// TimePrefix removes the time stamp that a capture program wrote in front of a console
// line and keeps it as a TimeStamp. The built-in forms: ISO 8601 date and time, a
// syslog-like "Dec 22 10:00:01", a time of day alone, the kernel log's "[   12.345678]"
// and "[12.345678 0.000100]", and "[Tue Dec 22 10:00:01.123 2026]"; each with or without
// fractions of a second and (but the kernel forms) with or without brackets. A custom
// form is a regular expression given by the user.
//
// PrefixDetector finds the form of one input by looking at its first lines: a form is
// taken for the whole input as soon as more of the lines looked at carry it than not (a
// first line without it, a banner, is not counted), so that a live console's first
// stamped line already decides, and a capture that merely holds a stamped line here and
// there is left as it is. When the first lines decide nothing, no form is looked for any
// more, so that a capture without stamps costs nothing after its start.
//
//   PrefixDetector detector(PrefixSetting{});
//   detector.look(batch.text);                       // on the reading thread, in order
//   if (const TimePrefix* prefix = detector.current()) prefix->strip(line, stamp);
#pragma once

#include <cstddef>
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
  // the line; its group named "time", else the whole match, gives the time. Throws
  // boost::regex_error when the expression is not valid.
  static std::shared_ptr<const TimePrefix> custom(const std::string& expression);

  // When `line` starts with this form: removes the prefix from `line`, sets `stamp`.
  bool strip(std::string_view& line, TimeStamp& stamp) const;

  // Seconds for a time text as one of the built-in forms writes it (see TimeStamp); sets
  // `daily` where given when the form is a time of day alone.
  static std::optional<double> secondsOf(std::string_view timeText, bool* daily = nullptr);

  struct Form;
  // `leads`: the bytes a line with this prefix can start with ("" for any), tested before
  // the expression, so that a line without the prefix costs one look at its first byte.
  TimePrefix(const Form* form, boost::regex expression, std::string leads = "")
      : form(form), expression(std::move(expression)), leads(std::move(leads)) {}

 private:
  const Form* form;  // a built-in form; null for a custom one
  boost::regex expression;
  std::string leads;
};

// How an input's time prefix is found.
struct PrefixSetting {
  enum class Mode { Detect, None, Custom } mode = Mode::Detect;
  std::shared_ptr<const TimePrefix> custom;  // with Mode::Custom
};

class PrefixDetector {
 public:
  // Lines looked at (empty ones not counted) before an input is taken to have no stamps.
  static constexpr int kLinesToLook = 16;

  explicit PrefixDetector(const PrefixSetting& setting);

  // Looks at the lines of `text` while the form is still open.
  void look(std::string_view text);
  // The form found; null when none is (yet) known.
  const TimePrefix* current() const { return found; }

 private:
  const TimePrefix* found = nullptr;
  const TimePrefix* candidate = nullptr;  // the form of the first stamped line
  int stamped = 0;                        // lines looked at with the candidate's form
  int unstamped = 0;                      // and without it (the first line not counted)
  std::shared_ptr<const TimePrefix> keep;
  int linesLeft;
};

}  // namespace bootrom_classify
