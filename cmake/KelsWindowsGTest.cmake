# GoogleTest and GoogleMock for the cross-compiled Windows build, compiled from Debian's
# googletest sources with the same toolchain as everything else. Gives the targets that
# find_package(GTest) gives natively (GTest::gtest, GTest::gmock, ..._main).
set(KELS_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian package googletest)")
if(NOT EXISTS ${KELS_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${KELS_GTEST_SOURCE} (install googletest)")
endif()

set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# SYSTEM: their headers' warnings are not ours; EXCLUDE_FROM_ALL: only what tests use.
add_subdirectory(${KELS_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
