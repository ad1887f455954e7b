# kels_keep_programs_to_one_core(): under AddressSanitizer or ThreadSanitizer every program
# of the build (the tools, the host, the test programs) keeps to the core it starts on:
# see tests/support/one_core_under_sanitizer.cpp. Called once all targets exist.
function(_kels_folders_below folder out)
  set(folders ${folder})
  get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(sub ${below})
    _kels_folders_below(${sub} subs)
    list(APPEND folders ${subs})
  endforeach()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

function(kels_keep_programs_to_one_core)
  _kels_folders_below(${PROJECT_SOURCE_DIR} folders)
  foreach(folder ${folders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_sources(${target}
                       PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/one_core_under_sanitizer.cpp)
      endif()
    endforeach()
  endforeach()
endfunction()
