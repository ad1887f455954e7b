#include "time_prefix.h"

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
  if (firstBytes != nullptr) return stripBuiltInStamp(line, stamp);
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
  stamp.scale = TimeScale::None;
  stamp.seconds = secondsOf(stamp.text, &stamp.scale);
  line.remove_prefix(static_cast<std::size_t>(m.length(0)));
  return true;
}

std::optional<double> TimePrefix::secondsOf(std::string_view timeText, TimeScale* scale) {
  return secondsOfStamp(timeText, scale);
}

}  // namespace bootrom_classify
