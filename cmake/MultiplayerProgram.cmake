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

  # A value holding ';' or a quote, or with a space at either end, is quoted
  # in the connection string; quotes inside are doubled.
  set(source "${ARG_DATA_SOURCE}")
  if(source MATCHES "[;\"']" OR source MATCHES "^ " OR source MATCHES " $")
    string(REPLACE "\"" "\"\"" source "${source}")
    set(source "\"${source}\"")
  endif()
  set(connection "Provider=${ARG_PROVIDER};Data Source=${source};Persist Security Info=False")
  # In the design text a quote is written twice.
  string(REPLACE "'" "''" DESIGN_CONNECTION_STRING "${connection}")
  string(REPLACE "'" "''" DESIGN_PROVIDER "${ARG_PROVIDER}")
  set(STORE_CONNECTION_TIMEOUT "${ARG_CONNECTION_TIMEOUT}")
  set(STORE_COMMAND_TIMEOUT "${ARG_COMMAND_TIMEOUT}")
  configure_file("${PROJECT_SOURCE_DIR}/ui/form1.design.in" "${file}" @ONLY)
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
