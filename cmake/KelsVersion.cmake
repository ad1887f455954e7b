# The version of this build, in one place: the project's version (project() in the root
# CMakeLists.txt) and, when built from a git checkout, the commit ("-dirty" with changes
# not committed). Both tools show it with --version; the packages carry the project's
# version in their names.
#
# Included from the root CMakeLists.txt, it writes the header once while configuring (so
# that clang-tidy, which only configures, finds it) and adds the target kels_version,
# which writes it again at every build, touching it only when the commit changed. Run as
# a script (cmake -P) it is that build step:
#
#   cmake -DKELS_SOURCE=... -DKELS_HEADER=... -DKELS_VERSION=... -P KelsVersion.cmake

function(kels_write_version_header source header version)
  set(commit "")
  find_program(KELS_GIT git)
  if(KELS_GIT AND EXISTS ${source}/.git)
    execute_process(COMMAND ${KELS_GIT} -C ${source} rev-parse --short=12 HEAD
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE failed ERROR_QUIET)
    if(failed)
      set(commit "")
    else()
      execute_process(COMMAND ${KELS_GIT} -C ${source} diff-index --quiet HEAD --
                      RESULT_VARIABLE changed ERROR_QUIET)
      if(changed)
        string(APPEND commit "-dirty")
      endif()
    endif()
  endif()
  set(text "${version}")
  if(commit)
    string(APPEND text " (git ${commit})")
  endif()
  set(content
"// The version of this build, for --version: the project's version and, when it was built
// from a git checkout, the commit. Written by cmake/KelsVersion.cmake; do not edit.
#pragma once

namespace kels_build {

// \"1.1.0\", or \"1.1.0 (git 0123456789ab)\" from a checkout (\"-dirty\" after the commit
// when the checkout had changes).
inline constexpr char kVersionText[] = \"${text}\";

}  // namespace kels_build
")
  if(EXISTS ${header})
    file(READ ${header} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${header} "${content}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  kels_write_version_header(${KELS_SOURCE} ${KELS_HEADER} ${KELS_VERSION})
  return()
endif()

set(_kels_version_dir ${CMAKE_BINARY_DIR}/generated/version)
set(_kels_version_header ${_kels_version_dir}/build_version.h)
kels_write_version_header(${PROJECT_SOURCE_DIR} ${_kels_version_header} ${PROJECT_VERSION})
add_custom_target(kels_version_header
  COMMAND ${CMAKE_COMMAND} -DKELS_SOURCE=${PROJECT_SOURCE_DIR} -DKELS_HEADER=${_kels_version_header}
          -DKELS_VERSION=${PROJECT_VERSION} -P ${CMAKE_CURRENT_LIST_FILE}
  BYPRODUCTS ${_kels_version_header}
  COMMENT "Version of this build"
  VERBATIM)
add_library(kels_version INTERFACE)
target_include_directories(kels_version INTERFACE ${_kels_version_dir})
add_dependencies(kels_version kels_version_header)
