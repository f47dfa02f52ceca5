# The MSI a site deploys to its Windows desktops (scripts/package-windows):
# the program, built for the site's database, made into an installer by
# msitools' wixl from resources/multiplayer.wxs.in. Like the Debian package
# it carries one database's settings and is built per site; a Data Source
# with a password never gets this far (cmake/DataSourceSecret.cmake).
find_program(MULTIPLAYER_WIXL wixl)

# multiplayer_add_msi(<target> PROGRAM <program target> OUTPUT <file.msi> [ALL])
#
# Makes the MSI of one build of the program; `cmake --build . --target
# <target>`, or with every build (ALL). Without wixl (package wixl) the
# target says what to install. The files it packs are staged first, in the
# folder <target> of this build folder, by the target <target>_files: what
# the MSI carries, stripped, where scripts/package-windows signs them before
# they are packed.
function(multiplayer_add_msi target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "ALL" "PROGRAM;OUTPUT" "")
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    set(arch x64)
    set(MSI_PROGRAM_FILES ProgramFiles64Folder)
    set(MSI_WIN64 yes)
    # The parts of a 64-bit installation are not those of a 32-bit one.
    set(MSI_PROGRAM_COMPONENT 5e123c22-3179-4ea8-8b3c-8a093645aee0)
    set(MSI_MODULE_COMPONENT 0c4b8f0e-6a43-4f57-9d1e-3f1f2a7d5b64)
    set(MSI_SHORTCUT_COMPONENT e12bfba8-19a0-4681-9e6c-1834cb5e3176)
  else()
    set(arch x86)
    set(MSI_PROGRAM_FILES ProgramFilesFolder)
    set(MSI_WIN64 no)
    set(MSI_PROGRAM_COMPONENT 2e655606-4627-4c8d-ac08-cabdf9fed4ae)
    set(MSI_MODULE_COMPONENT 9a2d6e51-47b8-4c0a-b3f5-81e4c7d2a096)
    set(MSI_SHORTCUT_COMPONENT b676a882-c5ac-4d66-a73b-e44563cd3d60)
  endif()
  # wixl finds the files it packs by names relative to where it runs: the
  # program and its icon are staged beside the installer's description.
  # Windows Installer replaces an installed package only by one of a higher
  # version: MULTIPLAYER_VERSION (cmake/Version.cmake).
  set(MSI_VERSION "${PROJECT_VERSION}")
  set(MSI_PROGRAM multiplayer.exe)
  set(MSI_ICON mainicon.ico)
  set(icon "${PROJECT_BINARY_DIR}/app/win32/mainicon.ico")
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  # A program for a server carries the PostgreSQL module beside it (libpq
  # and OpenSSL linked in); one for an SQLite file carries the program alone.
  get_target_property(provider ${ARG_PROGRAM} MULTIPLAYER_PROVIDER)
  set(files multiplayer.exe)
  set(MSI_POSTGRES_MODULE no)
  if(provider STREQUAL "postgresql")
    set(MSI_POSTGRES_MODULE yes)
    list(APPEND files multiplayer_postgres.dll)
  endif()
  configure_file("${PROJECT_SOURCE_DIR}/resources/multiplayer.wxs.in" "${dir}/multiplayer.wxs" @ONLY)
  set(copy COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:${ARG_PROGRAM}>" "${dir}/multiplayer.exe")
  set(depends ${ARG_PROGRAM})
  if(MSI_POSTGRES_MODULE)
    list(APPEND copy COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:multiplayer_postgres>" "${dir}/multiplayer_postgres.dll")
    list(APPEND depends multiplayer_postgres)
  endif()
  # What is installed carries no symbols.
  set(strip "")
  if(CMAKE_STRIP)
    set(strip COMMAND "${CMAKE_STRIP}" --strip-unneeded ${files})
  endif()
  set(staged "${dir}/mainicon.ico")
  foreach(file IN LISTS files)
    list(APPEND staged "${dir}/${file}")
  endforeach()
  add_custom_command(OUTPUT ${staged}
    ${copy}
    ${strip}
    COMMAND "${CMAKE_COMMAND}" -E copy "${icon}" "${dir}/mainicon.ico"
    WORKING_DIRECTORY "${dir}"
    DEPENDS ${depends} "${icon}"
    COMMENT "Staging what the installer ${ARG_OUTPUT} carries"
    VERBATIM)
  add_custom_target(${target}_files DEPENDS ${staged})
  if(MULTIPLAYER_WIXL)
    add_custom_command(OUTPUT "${ARG_OUTPUT}"
      COMMAND "${MULTIPLAYER_WIXL}" --arch ${arch} --output "${ARG_OUTPUT}" multiplayer.wxs
      WORKING_DIRECTORY "${dir}"
      DEPENDS ${staged} "${dir}/multiplayer.wxs"
      COMMENT "Making the installer ${ARG_OUTPUT}"
      VERBATIM)
  else()
    add_custom_command(OUTPUT "${ARG_OUTPUT}"
      COMMAND "${CMAKE_COMMAND}" -E echo "The installer is made by wixl: install the package wixl."
      COMMAND "${CMAKE_COMMAND}" -E false
      VERBATIM)
  endif()
  set(all "")
  if(ARG_ALL)
    set(all ALL)
  endif()
  add_custom_target(${target} ${all} DEPENDS "${ARG_OUTPUT}")
endfunction()

set(MULTIPLAYER_MSI_ARCH x86)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(MULTIPLAYER_MSI_ARCH x64)
endif()
multiplayer_add_msi(multiplayer_msi PROGRAM multiplayer
  OUTPUT "${PROJECT_BINARY_DIR}/multiplayer-${PROJECT_VERSION}-${MULTIPLAYER_MSI_ARCH}.msi")
