// ILibraryLoader loads a dynamic library by file name and looks functions up in it by
// name; platformLibraryLoader() does it with the platform's loader (dynamic_library.h).
//
//   ILibraryLoader& loader = platformLibraryLoader();
//   if (void* library = loader.load("orx.mav.dll")) {
//     auto fn = reinterpret_cast<mav_sds_log_fn>(loader.lookUp(library, "mav_sds_log"));
//   }
//
// File names are given in their Windows form; elsewhere "NAME.dll" stands for
// "libNAME.so" (the binaries' run path is their own folder). A library is never
// unloaded: each successful load adds one reference that lasts until the process ends.
// Tests put a loader of their own in its place.
#pragma once

#include "dynamic_library.h"

namespace zib::telvik::quon {

using platform::LibraryFunction;

class ILibraryLoader {
 public:
  virtual ~ILibraryLoader() = default;
  // The library's handle, or nullptr when it cannot be loaded.
  virtual void* load(const char* fileName) = 0;
  // The exported function, or nullptr when the library has none of that name.
  virtual LibraryFunction lookUp(void* library, const char* name) = 0;
};

ILibraryLoader& platformLibraryLoader();

}  // namespace zib::telvik::quon
