#include "thread_name.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace zib::iface::ao {

void setCurrentThreadName(const std::string& name) {
#if defined(_WIN32)
  // SetThreadDescription exists from Windows 10 on; look it up rather than link to it.
  using Describe = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  auto describe = reinterpret_cast<Describe>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetThreadDescription")));
  if (describe) {
    std::wstring wide(name.begin(), name.end());
    describe(GetCurrentThread(), wide.c_str());
  }
#elif defined(__APPLE__)
  pthread_setname_np(name.substr(0, 63).c_str());
#else
  // Linux keeps 15 characters and the terminator.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
#endif
}

}  // namespace zib::iface::ao
