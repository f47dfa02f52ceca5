# cmake -DBUILD_DIR=<build> -DPREFIX=<folder> -P check_install.cmake
#
# Installs the build into PREFIX and checks that a desktop finds what it
# needs: bin/multiplayer, its desktop entry under share/applications (valid
# for desktop-file-validate, starting that program with that icon), and the
# icon in the hicolor theme; and nothing that belongs to the Debian package
# alone.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(failed)
  message(FATAL_ERROR "cmake --install failed:\n${log}")
endif()

set(program "${PREFIX}/bin/multiplayer")
set(entry "${PREFIX}/share/applications/multiplayer.desktop")
set(icon "${PREFIX}/share/icons/hicolor/64x64/apps/multiplayer.png")
set(scalable "${PREFIX}/share/icons/hicolor/scalable/apps/multiplayer.svg")
foreach(path IN ITEMS "${program}" "${entry}" "${icon}" "${scalable}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "not installed: ${path}\n${log}")
  endif()
endforeach()

# What only the Debian package carries is not installed here: a lintian
# override or a Debian changelog means nothing under /usr/local.
foreach(path IN ITEMS "${PREFIX}/share/lintian" "${PREFIX}/share/doc/multiplayer/changelog.Debian.gz")
  if(EXISTS "${path}")
    message(FATAL_ERROR "cmake --install put a Debian package's file outside a package: ${path}")
  endif()
endforeach()

# The program is an executable (an ELF file that its owner may run).
file(READ "${program}" magic LIMIT 4 HEX)
if(NOT magic STREQUAL "7f454c46")
  message(FATAL_ERROR "${program} is not an executable")
endif()
execute_process(COMMAND test -x "${program}" RESULT_VARIABLE notExecutable)
if(notExecutable)
  message(FATAL_ERROR "${program} may not be run")
endif()

# The icon is the 64x64 PNG its folder promises: the PNG signature, then the
# width and height in the header chunk.
file(READ "${icon}" signature LIMIT 8 HEX)
file(READ "${icon}" size OFFSET 16 LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT size STREQUAL "0000004000000040")
  message(FATAL_ERROR "${icon} is not a 64x64 PNG (signature ${signature}, size ${size})")
endif()

# The entry starts the installed program by its name and shows the
# installed icon by its name.
file(STRINGS "${entry}" lines)
foreach(wanted IN ITEMS "Type=Application" "Exec=multiplayer" "Icon=multiplayer")
  if(NOT wanted IN_LIST lines)
    message(FATAL_ERROR "${entry} has no line ${wanted}")
  endif()
endforeach()

find_program(validate desktop-file-validate)
if(NOT validate)
  message(FATAL_ERROR "desktop-file-validate is missing (package desktop-file-utils; scripts/install-deps test installs it)")
endif()
execute_process(COMMAND "${validate}" "${entry}" RESULT_VARIABLE invalid OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(invalid OR NOT said STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate refuses ${entry}:\n${said}")
endif()
