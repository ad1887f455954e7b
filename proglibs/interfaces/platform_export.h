// Export and import markers for the host's libraries. Each library defines its own
// <NAME>_BUILDING while it is compiled, so its declarations export there and import
// everywhere else. On ELF platforms everything visible stays visible.
#pragma once

#if defined(_WIN32)
#define ZIB_EXPORT __declspec(dllexport)
#define ZIB_IMPORT __declspec(dllimport)
#else
#define ZIB_EXPORT __attribute__((visibility("default")))
#define ZIB_IMPORT __attribute__((visibility("default")))
#endif
