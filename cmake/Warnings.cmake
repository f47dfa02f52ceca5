# Warnings are set per target, never in global flags.
function(multiplayer_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()
