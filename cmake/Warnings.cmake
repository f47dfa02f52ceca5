# Warnings are set per target, never in global flags.
#
# MULTIPLAYER_WERROR makes every warning of the project's own code an error:
# the test command and the package tests turn it on, so that no warning comes
# back unnoticed, whatever the build's flags (the optimiser of a Release
# build finds some that a debug build does not).
option(MULTIPLAYER_WERROR "Fail the build on any warning in the project's own code" OFF)

function(multiplayer_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(MULTIPLAYER_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
