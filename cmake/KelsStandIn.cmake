# kels_stand_in(<target> DEFINE <BUILDING_MACRO> SOURCES ...): one of the host's libraries
# as a shared library of our own. Its sources stay private; <target>_control is the
# interface hosts and tests link to reach the stand-in's own control header. The module
# links only <target>, which gives it the declarations under proglibs/interfaces.
function(kels_stand_in target)
  cmake_parse_arguments(S "" "DEFINE" "SOURCES" ${ARGN})
  add_library(${target} SHARED ${S_SOURCES})
  target_compile_definitions(${target} PRIVATE ${S_DEFINE})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC zib_interfaces PRIVATE Threads::Threads)
  kels_strict(${target})
  # The packages ship every stand-in beside the module (packaging/CMakeLists.txt).
  set_property(GLOBAL APPEND PROPERTY KELS_STAND_INS ${target})

  add_library(${target}_control INTERFACE)
  target_include_directories(${target}_control INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target}_control INTERFACE ${target})
endfunction()
