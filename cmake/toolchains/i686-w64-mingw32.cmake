# Cross-compiles for 32-bit Windows with Debian's mingw-w64 (posix thread model, so that
# std::thread and std::mutex work), and runs what it builds through Wine.
#
#   cmake --preset windows     (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(KELS_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${KELS_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELS_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KELS_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${KELS_MINGW_TRIPLE}-objdump CACHE FILEPATH "objdump of the cross toolchain")

# Libraries and headers come from the mingw sysroot only; programs (Wine, objdump) from
# the build machine. Header-only libraries of the build machine are added one by one by
# cmake/KelsWindowsDeps.cmake, never /usr/include as a whole.
set(CMAKE_FIND_ROOT_PATH /usr/${KELS_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest, gtest_discover_tests and add_test(COMMAND <target>) run programs through Wine,
# by way of a wrapper that runs a program again only when Wine itself crashed.
find_program(KELS_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-emulator.sh)
