// The active-object framework's interfaces: an active object owns one thread and runs
// the tasks posted to it there, one at a time; the object factory makes them.
//
//   auto ao = IObjectFactory::GetObjectFactory()->createActiveObject("NAME");
//   ao->post([] { /* runs later on ao's thread */ });
//
// A real host binds to the slot order of these virtual operations: keep it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform_export.h"

#if defined(ZIB_AO_BUILDING)
#define ZIB_AO_API ZIB_EXPORT
#else
#define ZIB_AO_API ZIB_IMPORT
#endif

namespace zib::iface::ao {

using Task = std::function<void()>;

class ZIB_AO_API IActiveObject {
 public:
  virtual ~IActiveObject();                        // 1
  virtual const std::string& getName() const = 0;  // 2
  virtual std::size_t getQueueLength() const = 0;  // 3
  virtual bool isIdle() const = 0;                 // 4
  virtual void post(const Task& task) = 0;         // 5: copies the task, returns at once
  virtual bool isAoThread() const = 0;             // 6
};

class ZIB_AO_API IObjectFactory {
 public:
  virtual ~IObjectFactory();                                                               // 1
  virtual std::shared_ptr<IActiveObject> createActiveObject(const std::string& name) = 0;  // 2

  static std::shared_ptr<IObjectFactory> GetObjectFactory();
};

}  // namespace zib::iface::ao
