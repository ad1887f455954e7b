# Dependencies of the cross-compiled Windows build, in place of the native find_package
# calls: the header-only libraries are taken from the build machine's Debian packages,
# and the mingw run-time DLLs are put beside the programs so that Wine (or Windows) finds
# them there.
#
# /usr/include must not reach the mingw compiler as a whole: its C library headers would
# hide mingw's own. So each header-only library gets a folder of its own in the build
# tree that holds just a link to its headers, added as a SYSTEM include directory.

set(KELS_HOST_INCLUDE /usr/include CACHE PATH "Where the header-only libraries are installed")
set(_kels_headers ${CMAKE_BINARY_DIR}/kels-host-headers)

# kels_host_headers(<target> <folder>...): an imported header-only target whose include
# directory holds links to <folder>s of KELS_HOST_INCLUDE.
function(kels_host_headers target)
  string(MAKE_C_IDENTIFIER ${target} dir)
  set(dir ${_kels_headers}/${dir})
  foreach(folder IN LISTS ARGN)
    if(NOT EXISTS ${KELS_HOST_INCLUDE}/${folder})
      message(FATAL_ERROR "${target}: ${KELS_HOST_INCLUDE}/${folder} is missing (run scripts/setup.sh)")
    endif()
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${KELS_HOST_INCLUDE}/${folder} ${dir}/${folder} SYMBOLIC)
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${dir})
endfunction()

# Boost 1.81, header-only (Regex included).
file(STRINGS ${KELS_HOST_INCLUDE}/boost/version.hpp _kels_boost_version
     REGEX "^#define BOOST_LIB_VERSION \"[0-9_]+\"")
if(NOT _kels_boost_version MATCHES "\"1_81\"")
  message(FATAL_ERROR "Boost 1.81 headers expected in ${KELS_HOST_INCLUDE}, found: ${_kels_boost_version}")
endif()
kels_host_headers(Boost::headers boost)
add_library(Boost::boost ALIAS Boost::headers)
set(Boost_INCLUDE_DIRS ${_kels_headers}/Boost__headers)

kels_host_headers(CLI11::CLI11 CLI)
kels_host_headers(nlohmann_json::nlohmann_json nlohmann)

# libstdc++, libgcc (dwarf-2 unwinding) and winpthread stay DLLs: every library of the
# process then shares one C++ run time, so strings, exceptions and threads cross the DLL
# boundaries as they do between the host and the module.
set(KELS_MINGW_RUNTIME_DLLS "")
foreach(dll libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know ${dll}")
  endif()
  file(REAL_PATH ${path} path)
  list(APPEND KELS_MINGW_RUNTIME_DLLS ${path})
endforeach()
file(COPY ${KELS_MINGW_RUNTIME_DLLS} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
