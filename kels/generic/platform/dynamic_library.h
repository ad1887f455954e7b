// The platform's dynamic loader, in one place: LoadLibraryA, GetProcAddress and
// FreeLibrary on Windows, dlopen, dlsym and dlclose elsewhere.
//
//   void* library = zib::telvik::platform::loadLibrary("build/bin/libkels_maintenance.so");
//   if (!library) std::cerr << zib::telvik::platform::loaderError();
//   auto entry = reinterpret_cast<Entry>(zib::telvik::platform::findFunction(library,
//   "GetWex2Module"));
//
// A path is taken as it stands. A bare file name in its Windows form, "NAME.dll", stands
// for "libNAME.so" on other platforms, found by the loader's usual search.
#pragma once

#include <string>

namespace zib::telvik::platform {

// Any exported function; the caller casts it to the function's real type.
using LibraryFunction = void (*)();

// The library's handle, or nullptr when it cannot be loaded (see loaderError).
void* loadLibrary(const std::string& fileName);
// The exported function, or nullptr when the library has none of that name.
LibraryFunction findFunction(void* library, const char* name);
// Drops one reference; the library unloads with its last, and its global objects end.
void unloadLibrary(void* library);
// Why the last load or look-up on this thread failed, for a person to read.
std::string loaderError();

// Ends the process with `exitCode` at once, without unloading anything: no global
// object ends and no library is told of its unloading, so threads that still run code
// of a loaded library can do no harm. Standard output and error are flushed first.
[[noreturn]] void endProcessKeepingLibraries(int exitCode);

}  // namespace zib::telvik::platform
