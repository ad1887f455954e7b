# kels_strict(target): our own code builds warning-free; third-party headers come in as
# system includes so their warnings are not ours.
function(kels_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # In a unity build every source is included by the batch's file, so GCC takes a class
  # of a source with a member of that source's anonymous namespace for one in a header.
  if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
