// A host that links none of the host's libraries: it loads the module DLL by its path,
// asks it for its module, and unloads it again, a few times over. The libraries that the
// module brings in load and unload with it, so the module's active-object thread must
// not need any of them once the module is gone. It runs no phase, so no work of the
// module is queued or held by the host's libraries when it unloads; a host that drives
// phases may unload only a module that has terminated and gone idle (see wex2-host).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

using Entry = void* (*)(const std::string& name);

bool loadAskUnload(const char* path) {
  HMODULE library = LoadLibraryA(path);
  if (!library) {
    std::printf("cannot load %s: error %lu\n", path, GetLastError());
    return false;
  }
  auto entry =
      reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(library, "GetWex2Module")));
  const bool found = entry && entry("KELS_MAINTENANCE") != nullptr;
  std::printf("module KELS_MAINTENANCE %s\n", found ? "found" : "missing");
  FreeLibrary(library);
  Sleep(100);  // the threads the module left finish after it is gone
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: bare-host MODULE.dll\n");
    return 2;
  }
  for (int round = 0; round < 3; ++round) {
    if (!loadAskUnload(argv[1])) return 1;
  }
  std::printf("unloaded cleanly\n");
  return 0;
}
