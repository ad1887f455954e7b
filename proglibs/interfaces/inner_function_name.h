// Builds the function name that Inner<T>::get reports, "zib::iface::ao::Inner<struct
// NS::Class::InnerData>::get", the same text whichever compiler built the module. The
// type's name is read from the compiler's pretty function name, which differs between
// compilers only in the text around it.
#pragma once

#include <string>

namespace zib::iface::ao::detail {

template <typename T>
const char* prettyTypeSource() {
#if defined(__clang__) || defined(__GNUC__)
  return __PRETTY_FUNCTION__;  // "... prettyTypeSource() [with T = NAME]" or "[T = NAME]"
#else
#error "type names are read from GCC's or Clang's __PRETTY_FUNCTION__"
#endif
}

// The NAME part of a pretty function text, as above.
inline std::string typeNameFromPretty(const std::string& pretty) {
  const std::string key = "T = ";
  const auto start = pretty.find(key);
  if (start == std::string::npos) return pretty;
  const auto from = start + key.size();
  const auto end = pretty.find_first_of(";]", from);
  return pretty.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// Every record guarded by Inner is a struct named InnerData.
template <typename T>
std::string innerGetFunctionName() {
  return "zib::iface::ao::Inner<struct " + typeNameFromPretty(prettyTypeSource<T>()) + ">::get";
}

}  // namespace zib::iface::ao::detail
