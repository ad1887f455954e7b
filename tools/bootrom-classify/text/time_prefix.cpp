#include "time_prefix.h"

#include "arrival_stamp.h"
#include "stamp_forms.h"

namespace bootrom_classify {

std::shared_ptr<const TimePrefix> TimePrefix::custom(const std::string& expression) {
  return std::make_shared<const TimePrefix>(boost::regex(expression));
}

const TimePrefix& TimePrefix::builtIn() {
  static const TimePrefix forms = [] {
    TimePrefix made;
    made.firstBytes = builtInFirstBytes();  // made here, before threads share them
    return made;
  }();
  return forms;
}

bool TimePrefix::stripFrom(std::string_view& line, TimeStamp& stamp) const {
  if (firstBytes != nullptr) {
    if (!stripBuiltInStamp(line, stamp)) return false;
    // A stamp behind the stamp (the console's own behind the arrival's): taken off too,
    // the line keeps the outer one's time.
    if (!line.empty() && firstBytes[static_cast<unsigned char>(line.front())] != 0) {
      skipBuiltInStamp(line);
    }
    return true;
  }
  // The arrival stamp of --save-stamps, then the user's form behind it; else the user's
  // form on the line as it is (it may match the stamp itself); else the stamp alone (a
  // line the console wrote without its prefix).
  std::string_view rest = line;
  TimeStamp arrival;
  const bool arrived = stripArrivalStamp(rest, arrival);
  TimeStamp own;
  if (arrived && stripCustom(rest, own)) {
    line = rest;
    stamp = std::move(arrival);
    return true;
  }
  if (stripCustom(line, stamp)) return true;
  if (!arrived) return false;
  line = rest;
  stamp = std::move(arrival);
  return true;
}

bool TimePrefix::stripCustom(std::string_view& line, TimeStamp& stamp) const {
  boost::match_results<const char*> m;
  if (!boost::regex_search(line.data(), line.data() + line.size(), m, expression,
                           boost::match_continuous)) {
    return false;
  }
  const auto& named = m["time"];
  const auto& time = named.matched ? named : m[0];
  const char* first = time.first;
  const char* last = time.second;
  while (first != last && (*first == ' ' || *first == '\t')) ++first;
  while (last != first && (last[-1] == ' ' || last[-1] == '\t')) --last;
  stamp.text.assign(first, last);
  stamp.seconds = secondsOf(stamp.text, &stamp.daily);
  line.remove_prefix(static_cast<std::size_t>(m.length(0)));
  return true;
}

std::optional<double> TimePrefix::secondsOf(std::string_view timeText, bool* daily) {
  return secondsOfStamp(timeText, daily);
}

}  // namespace bootrom_classify
