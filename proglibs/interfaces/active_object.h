// Inner<T> confines a class's mutable record to its active object's thread.
//
// A class that lives on an active object keeps the data only that thread may touch in
// a nested `struct InnerData` and reaches it only through the guard:
//
//   class State {
//     struct InnerData { bool value; };
//     std::shared_ptr<IActiveObject> activeObject;
//     Inner<InnerData> inner;  // built from a second copy of activeObject
//     void setValue(bool v) { auto& d = inner.get(); d.value = v; }
//   };
//
// get() checks that there is an owner and that the caller runs on the owner's thread,
// and reports a breach as a fatal diagnostic. It detects misuse; it serialises nothing
// and takes no lock. Construction and destruction are not checked.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "i_active_object.h"
#include "inner_function_name.h"
#include "mav_log.h"

namespace zib::iface::ao {

template <typename T>
class Inner {
 public:
  explicit Inner(std::shared_ptr<IActiveObject> owner) : owner(std::move(owner)), data() {}

  Inner(const Inner&) = delete;
  Inner& operator=(const Inner&) = delete;

  T& get() {
    if (!owner) {
      mav_sds_log(
          __FILE__, __LINE__, functionName(), "KELS",
          mav_sds_fatal(1, 11504, "The inner data is not associated with an active object."));
      // Without an owner there is no thread to test: hand out the record as it is.
      return data;
    }
    if (!owner->isAoThread()) {
      mav_sds_log(__FILE__, __LINE__, functionName(), "KELS",
                  mav_sds_fatal(1, 11504, "Illegal access: active object thread required"));
    }
    return data;
  }

 private:
  // Made once, at the first breach: a correct access allocates nothing.
  static const char* functionName() {
    static const std::string name = detail::innerGetFunctionName<T>();
    return name.c_str();
  }

  // Declared in this order so that destruction releases data first, then owner.
  std::shared_ptr<IActiveObject> owner;
  T data;
};

}  // namespace zib::iface::ao
