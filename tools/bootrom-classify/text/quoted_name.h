// How a message names a file, folder or device: in single quotes, as given. The message
// as a whole goes through shownText on its way out, so the name needs no escaping here.
//
//   throw OpenError("cannot open " + quotedName(path) + ": " + reason);
#pragma once

#include <string>
#include <string_view>

namespace bootrom_classify {

inline std::string quotedName(std::string_view name) {
  std::string quoted;
  quoted.reserve(name.size() + 2);
  quoted += '\'';
  quoted += name;
  quoted += '\'';
  return quoted;
}

}  // namespace bootrom_classify
