# multiplayer_refuse_secret_data_source(<provider> <data source>)
#
# Stops the configure step when the Data Source carries a password: the
# program refuses such a Data Source when it starts, and a build would have
# written the password into the program, its package and its manual page,
# where every user of every desktop can read it. The check runs before
# anything holding the Data Source is written, and reads it as the program
# does, with libpq. Also checked: a PostgreSQL URI given to another provider.
function(multiplayer_refuse_secret_data_source provider source)
  string(TOLOWER "${provider}" lowered)
  set(server OFF)
  if(lowered STREQUAL "postgresql")
    set(server ON)
  elseif(NOT source MATCHES "^postgres(ql)?://")
    return()
  endif()

  # Built once per build folder, and again when its source changes.
  file(SHA256 "${PROJECT_SOURCE_DIR}/cmake/data_source_secret.cpp" hash)
  string(SUBSTRING "${hash}" 0 12 hash)
  set(check "${PROJECT_BINARY_DIR}/CMakeFiles/data_source_secret/check-${hash}")
  if(NOT EXISTS "${check}")
    if(CMAKE_CROSSCOMPILING)
      _multiplayer_build_host_check("${check}")
    else()
      _multiplayer_build_check("${check}" "${provider}")
    endif()
  endif()

  # Through the environment, not the command line, which every user sees.
  set(ENV{MULTIPLAYER_DATA_SOURCE} "${source}")
  execute_process(COMMAND "${check}" OUTPUT_VARIABLE found RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  unset(ENV{MULTIPLAYER_DATA_SOURCE})
  if(failed)
    message(FATAL_ERROR "The check for passwords in STORE_DATA_SOURCE failed (${failed}).")
  endif()

  if(found STREQUAL "unreadable" AND server)
    set(why "is not a connection string libpq can read, and the program would refuse it when it starts. Write it as a URI (postgresql://host[:port]/dbname) or as key=value pairs (host=... dbname=...).")
  elseif(found MATCHES "password")
    set(why "carries a password (${found}). The program refuses such a Data Source when it starts, and the build would write the password into the program and its package, where every user could read it. Remove it, and give it to libpq in a password file (~/.pgpass) or a service file instead.")
  else()
    return()
  endif()
  # Not even the cache keeps it.
  unset(STORE_DATA_SOURCE CACHE)
  message(FATAL_ERROR "STORE_DATA_SOURCE ${why} Nothing was built.")
endfunction()

# The check runs here, at configure time: it is built for this machine with
# the project's compiler and libpq.
function(_multiplayer_build_check check provider)
  # libpq reads the Data Source. A build for an SQLite file may have looked
  # for none: then it is looked for here, for this check alone.
  set(libpq PkgConfig::LIBPQ)
  if(NOT TARGET ${libpq})
    find_package(PkgConfig QUIET)
    if(PKG_CONFIG_FOUND)
      pkg_check_modules(MULTIPLAYER_CHECK_LIBPQ QUIET IMPORTED_TARGET libpq)
    endif()
    set(libpq PkgConfig::MULTIPLAYER_CHECK_LIBPQ)
    if(NOT TARGET ${libpq})
      unset(STORE_DATA_SOURCE CACHE)
      message(FATAL_ERROR "STORE_DATA_SOURCE is a PostgreSQL URI, but STORE_PROVIDER is ${provider}, and without "
                          "libpq (package libpq-dev) the build cannot check it for a password. Build with "
                          "-DSTORE_PROVIDER=PostgreSQL. Nothing was built.")
    endif()
  endif()
  try_compile(built "${PROJECT_BINARY_DIR}/CMakeFiles/data_source_secret/build"
    SOURCES "${PROJECT_SOURCE_DIR}/cmake/data_source_secret.cpp"
    CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR}"
    LINK_LIBRARIES ${libpq}
    CXX_STANDARD 20
    OUTPUT_VARIABLE log
    COPY_FILE "${check}")
  if(NOT built)
    message(FATAL_ERROR "Cannot build the check for passwords in STORE_DATA_SOURCE:\n${log}")
  endif()
endfunction()

# In a cross build (the Windows program) the project's compiler makes
# programs for the other system, which cannot run here: the check is built
# with this machine's own compiler and libpq instead.
function(_multiplayer_build_host_check check)
  find_program(MULTIPLAYER_HOST_CXX NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH)
  find_program(MULTIPLAYER_HOST_PKG_CONFIG NAMES pkg-config pkgconf NO_CMAKE_FIND_ROOT_PATH)
  if(NOT MULTIPLAYER_HOST_CXX)
    message(FATAL_ERROR "The check for passwords in STORE_DATA_SOURCE is built for this machine, and no C++ "
                        "compiler for it was found (install g++). Nothing was built.")
  endif()
  set(flags "")
  if(MULTIPLAYER_HOST_PKG_CONFIG)
    # This machine's libpq, whatever a cross build set for the other system's.
    unset(ENV{PKG_CONFIG_LIBDIR})
    unset(ENV{PKG_CONFIG_SYSROOT_DIR})
    execute_process(COMMAND "${MULTIPLAYER_HOST_PKG_CONFIG}" --cflags --libs libpq
      OUTPUT_VARIABLE flags RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(failed)
      _multiplayer_no_host_libpq()
    endif()
  else()
    _multiplayer_no_host_libpq()
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  get_filename_component(dir "${check}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  execute_process(
    COMMAND "${MULTIPLAYER_HOST_CXX}" -std=c++20 -I "${PROJECT_SOURCE_DIR}"
            "${PROJECT_SOURCE_DIR}/cmake/data_source_secret.cpp" ${flags} -o "${check}"
    OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Cannot build the check for passwords in STORE_DATA_SOURCE:\n${log}")
  endif()
endfunction()

function(_multiplayer_no_host_libpq)
  unset(STORE_DATA_SOURCE CACHE)
  message(FATAL_ERROR "STORE_DATA_SOURCE is a PostgreSQL URI, and without this machine's libpq (package libpq-dev, "
                      "and pkg-config) the build cannot check it for a password. Nothing was built.")
endfunction()
