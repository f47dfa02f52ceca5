# multiplayer_add_program(<target> PROVIDER p DATA_SOURCE d
#                         [CONNECTION_TIMEOUT s] [COMMAND_TIMEOUT s] [OUTPUT_DIRECTORY dir]
#                         [ENTRY object-library])
#
# Builds the program with its window design filled in for one database. The
# executable is always named multiplayer; tests build further copies, each in
# its own folder, against their own databases. ENTRY swaps the entry point
# (app/main.cpp by default), as the start-up benchmark does.
function(multiplayer_add_program target)
  # PARSE_ARGV keeps a ';' inside a value; the ARGN form would split it.
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "PROVIDER;DATA_SOURCE;CONNECTION_TIMEOUT;COMMAND_TIMEOUT;OUTPUT_DIRECTORY;ENTRY" "")
  if(NOT ARG_ENTRY)
    set(ARG_ENTRY multiplayer_main)
  endif()

  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_design")
  multiplayer_write_design("${dir}/form1.design"
    PROVIDER "${ARG_PROVIDER}"
    DATA_SOURCE "${ARG_DATA_SOURCE}"
    CONNECTION_TIMEOUT "${ARG_CONNECTION_TIMEOUT}"
    COMMAND_TIMEOUT "${ARG_COMMAND_TIMEOUT}")
  multiplayer_design_source("${dir}/form1.design" "${dir}/built_in_design.cpp")

  add_executable(${target} $<TARGET_OBJECTS:${ARG_ENTRY}> "${dir}/built_in_design.cpp")
  target_link_libraries(${target} PRIVATE multiplayer_app)
  # What the platform adds to a program (app/linux, app/win32).
  multiplayer_platform_program(${target})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME multiplayer)
  if(ARG_OUTPUT_DIRECTORY)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}")
  endif()
  string(TOLOWER "${ARG_PROVIDER}" provider)
  # What a package of this program carries (cmake/WindowsPackage.cmake).
  set_target_properties(${target} PROPERTIES MULTIPLAYER_PROVIDER "${provider}")
  if(provider STREQUAL "postgresql")
    multiplayer_postgres_module_beside(${target})
  endif()
endfunction()

# multiplayer_write_design(<file> PROVIDER p DATA_SOURCE d [CONNECTION_TIMEOUT s] [COMMAND_TIMEOUT s])
#
# Writes the window's design (ui/form1.design.in) filled in for one database.
function(multiplayer_write_design file)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "PROVIDER;DATA_SOURCE;CONNECTION_TIMEOUT;COMMAND_TIMEOUT" "")
  if(NOT ARG_CONNECTION_TIMEOUT)
    set(ARG_CONNECTION_TIMEOUT 15)
  endif()
  if(NOT ARG_COMMAND_TIMEOUT)
    set(ARG_COMMAND_TIMEOUT 30)
  endif()

  _multiplayer_connection_string(connection "${ARG_PROVIDER}" "${ARG_DATA_SOURCE}")
  # In the design text a quote is written twice.
  string(REPLACE "'" "''" DESIGN_CONNECTION_STRING "${connection}")
  string(REPLACE "'" "''" DESIGN_PROVIDER "${ARG_PROVIDER}")
  set(STORE_CONNECTION_TIMEOUT "${ARG_CONNECTION_TIMEOUT}")
  set(STORE_COMMAND_TIMEOUT "${ARG_COMMAND_TIMEOUT}")
  configure_file("${PROJECT_SOURCE_DIR}/ui/form1.design.in" "${file}" @ONLY)
endfunction()

# The connection string of a design, written by the program's own rule
# (store/connection_string.cpp, which the program reads it back with): a
# small program of that rule, built for this machine once per build folder
# and run here. A cross build's compiler makes programs this machine cannot
# run, so it is built with this machine's own.
function(_multiplayer_connection_string out provider source)
  get_property(writer GLOBAL PROPERTY MULTIPLAYER_CONNECTION_STRING_WRITER)
  if(NOT writer)
    set(sources cmake/connection_string_writer.cpp store/connection_string.cpp core/exceptions.cpp)
    set(hashes "")
    foreach(file IN LISTS sources ITEMS store/connection_string.h core/exceptions.h core/names.h)
      file(SHA256 "${PROJECT_SOURCE_DIR}/${file}" hash)
      string(APPEND hashes "${hash}")
      # A change to the rule writes the designs again.
      set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY
        CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${file}")
    endforeach()
    string(SHA256 hash "${hashes}")
    string(SUBSTRING "${hash}" 0 12 hash)
    set(writer "${PROJECT_BINARY_DIR}/CMakeFiles/connection_string_writer/writer-${hash}")
    if(NOT EXISTS "${writer}")
      set(cxx "${CMAKE_CXX_COMPILER}")
      if(CMAKE_CROSSCOMPILING)
        find_program(MULTIPLAYER_HOST_CXX NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH)
        if(NOT MULTIPLAYER_HOST_CXX)
          message(FATAL_ERROR "The design's connection string is written by a program built for this machine, and "
                              "no C++ compiler for it was found (install g++).")
        endif()
        set(cxx "${MULTIPLAYER_HOST_CXX}")
      endif()
      list(TRANSFORM sources PREPEND "${PROJECT_SOURCE_DIR}/")
      file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/CMakeFiles/connection_string_writer")
      execute_process(COMMAND "${cxx}" -std=c++20 -I "${PROJECT_SOURCE_DIR}" ${sources} -o "${writer}"
        OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "Cannot build the writer of the design's connection string:\n${log}")
      endif()
    endif()
    set_property(GLOBAL PROPERTY MULTIPLAYER_CONNECTION_STRING_WRITER "${writer}")
  endif()
  set(ENV{MULTIPLAYER_PROVIDER} "${provider}")
  set(ENV{MULTIPLAYER_DATA_SOURCE} "${source}")
  execute_process(COMMAND "${writer}" OUTPUT_VARIABLE connection ERROR_VARIABLE why RESULT_VARIABLE failed)
  unset(ENV{MULTIPLAYER_PROVIDER})
  unset(ENV{MULTIPLAYER_DATA_SOURCE})
  if(failed)
    message(FATAL_ERROR "Cannot write the design's connection string (${failed}): ${why}")
  endif()
  set(${out} "${connection}" PARENT_SCOPE)
endfunction()

# multiplayer_design_source(<design-file> <cpp-file>)
#
# Writes the C++ source that builds a design text into a program
# (ui/built_in_design.h), as a raw string literal; rewritten only when the
# text changes, so that configuring again rebuilds nothing.
function(multiplayer_design_source design cpp)
  file(READ "${design}" text)
  string(FIND "${text}" ")design\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "The design ${design} holds the text )design\" and cannot be built in.")
  endif()
  file(WRITE "${cpp}.new"
    "// Generated from ${design}.\n"
    "#include \"ui/built_in_design.h\"\n\n"
    "std::string_view ui::builtInDesign()\n{\n    return R\"design(${text})design\";\n}\n")
  configure_file("${cpp}.new" "${cpp}" COPYONLY)
endfunction()
