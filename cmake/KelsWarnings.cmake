# kels_strict(target): our own code builds warning-free; third-party headers come in as
# system includes so their warnings are not ours.
function(kels_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
