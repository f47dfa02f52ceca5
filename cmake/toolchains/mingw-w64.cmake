# What both Windows toolchain files share; each sets MULTIPLAYER_MINGW_ARCH
# (i686 or x86_64) and includes this.
#
# Debian's MinGW-w64 cross compilers, the -posix ones: their C++ runtime has
# std::thread and std::mutex (over winpthread). Everything MinGW brings is
# linked in statically (libgcc, libstdc++, winpthread), so that a program or
# module needs nothing beside it but Windows' own DLLs. Programs built here
# run under wine: add_test and gtest_discover_tests go through
# scripts/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${MULTIPLAYER_MINGW_ARCH})
set(MULTIPLAYER_MINGW_TRIPLET ${MULTIPLAYER_MINGW_ARCH}-w64-mingw32)

foreach(tool C_COMPILER:gcc-posix CXX_COMPILER:g++-posix RC_COMPILER:windres AR:ar RANLIB:ranlib)
  string(REPLACE ":" ";" tool "${tool}")
  list(GET tool 0 variable)
  list(GET tool 1 name)
  find_program(CMAKE_${variable} ${MULTIPLAYER_MINGW_TRIPLET}-${name})
  if(NOT CMAKE_${variable})
    message(FATAL_ERROR "${MULTIPLAYER_MINGW_TRIPLET}-${name} not found: run scripts/install-deps windows")
  endif()
endforeach()

# Libraries and headers for Windows come from the MinGW-w64 tree and from
# what the build makes itself, never from the Linux system.
set(CMAKE_FIND_ROOT_PATH /usr/${MULTIPLAYER_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# Their wine prefixes live in the build folder's wine/ unless the test run
# names its own (MULTIPLAYER_WINE_DIR).
get_filename_component(wine_run ${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${wine_run} --dir ${CMAKE_BINARY_DIR}/wine)
