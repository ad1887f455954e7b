/*
 * Keeps one of two sets of the same four loader functions, chosen by the preprocessor, so callers
 * handle an opaque pointer on either platform. A handle from loadLibrary serves findFunction until
 * unloadLibrary gives it back. loaderError reads what the system last recorded, so ask it straight
 * after the failure, before another call replaces it.
 */
#include "dynamic_library.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace zib::telvik::platform {

#if defined(_WIN32)

void* loadLibrary(const std::string& fileName) {
  return reinterpret_cast<void*>(LoadLibraryA(fileName.c_str()));
}

LibraryFunction findFunction(void* library, const char* name) {
  return reinterpret_cast<LibraryFunction>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void unloadLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

std::string loaderError() { return "Windows error " + std::to_string(GetLastError()); }

#else

namespace {

// "NAME.dll" is the Windows file name of what is "libNAME.so" here.
std::string nativeFileName(const std::string& fileName) {
  const std::string dll = ".dll";
  // Only a bare name longer than the suffix is mapped: "abc.dll" gives "libabc.so", while ".dll",
  // "bin/abc.dll" and "libabc.so" pass through unchanged.
  if (fileName.size() > dll.size() &&
      fileName.compare(fileName.size() - dll.size(), dll.size(), dll) == 0 &&
      fileName.find('/') == std::string::npos) {
    return "lib" + fileName.substr(0, fileName.size() - dll.size()) + ".so";
  }
  return fileName;
}

}  // namespace

void* loadLibrary(const std::string& fileName) {
  // RTLD_NOW makes an unresolved function fail here, not at its first call.
  return dlopen(nativeFileName(fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
}

LibraryFunction findFunction(void* library, const char* name) {
  return reinterpret_cast<LibraryFunction>(dlsym(library, name));
}

void unloadLibrary(void* library) { dlclose(library); }

std::string loaderError() {
  // dlerror clears the message it returns, so a second call in a row gives the fallback text.
  const char* e = dlerror();
  return e ? e : "unknown error";
}

#endif

void endProcessKeepingLibraries(int exitCode) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
#if defined(_WIN32)
  // ExitProcess would still tell every DLL of its unloading and run its global
  // destructors; TerminateProcess does neither.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
#endif
  // _Exit need not flush streams, hence the flushes above.
  std::_Exit(exitCode);
}

}  // namespace zib::telvik::platform
