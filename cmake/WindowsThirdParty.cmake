# The third-party libraries of the Windows build (a cross build with one of
# cmake/toolchains/), made from Debian's source packages by
# scripts/windows-deps, which keeps them in a cache: only the first configure
# on a machine pays for them.
#
# multiplayer_windows_third_party([SQLITE] [LIBPQ] [GTEST]) makes the targets
#   SQLite::SQLite3      SQLite, compiled here from its one-file source
#   multiplayer::libpq   libpq, static, with OpenSSL (OpenSSL::SSL,
#                        OpenSSL::Crypto) and the Windows libraries they need:
#                        what links it carries all of them, and needs no DLL
#                        beside it but Windows' own
#   GTest::gtest, GTest::gtest_main, GTest::gmock, GTest::gmock_main
#                        GoogleTest, built from the sources Debian's
#                        libgtest-dev ships (/usr/src/googletest)
# under the names the Linux build finds them by (libpq on Linux:
# PkgConfig::LIBPQ behind multiplayer::libpq).

function(multiplayer_windows_third_party)
  cmake_parse_arguments(ARG "SQLITE;LIBPQ;GTEST" "" "" ${ARGN})
  set(parts "")
  if(ARG_SQLITE)
    list(APPEND parts sqlite)
  endif()
  if(ARG_LIBPQ)
    list(APPEND parts libpq openssl)
  endif()
  if(parts)
    _multiplayer_windows_deps(${parts})
  endif()
  if(ARG_SQLITE)
    _multiplayer_windows_sqlite("${MULTIPLAYER_WINDOWS_DEP_sqlite}")
  endif()
  if(ARG_LIBPQ)
    _multiplayer_windows_libpq("${MULTIPLAYER_WINDOWS_DEP_openssl}" "${MULTIPLAYER_WINDOWS_DEP_libpq}")
  endif()
  if(ARG_GTEST)
    _multiplayer_windows_gtest()
  endif()
endfunction()

# Sets MULTIPLAYER_WINDOWS_DEP_<part> in the caller to the part's folder.
function(_multiplayer_windows_deps)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/windows-deps)
  execute_process(
    COMMAND ${script} --arch ${CMAKE_SYSTEM_PROCESSOR} ${ARGN}
    OUTPUT_VARIABLE out
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "scripts/windows-deps could not make the Windows build's third-party libraries (see above)")
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([a-z]+)=(.+)$")
      set(MULTIPLAYER_WINDOWS_DEP_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}" PARENT_SCOPE)
      message(STATUS "Windows ${CMAKE_MATCH_1}: ${CMAKE_MATCH_2}")
    endif()
  endforeach()
endfunction()

# SQLite with the options of Debian's own libsqlite3 that decide what SQL
# means and how the library behaves, so that a shared file is the same to a
# Linux copy and a Windows copy of the program: what one can write, the
# other can read. Left out: what only tunes Debian's build (its lookaside
# allocator switched off) and loadable extensions (a way to load code the
# program never uses).
function(_multiplayer_windows_sqlite dir)
  add_library(multiplayer_sqlite3 STATIC ${dir}/sqlite3.c)
  target_include_directories(multiplayer_sqlite3 SYSTEM PUBLIC ${dir})
  target_compile_definitions(multiplayer_sqlite3 PRIVATE
    # One connection may be used from any thread (serialized), as on Linux.
    SQLITE_THREADSAFE=1
    # A deleted row's bytes are overwritten, so that a deleted message does
    # not linger in the shared file.
    SQLITE_SECURE_DELETE
    # A statement prepared while another copy changes the schema is prepared
    # again up to 25 times before it fails.
    SQLITE_MAX_SCHEMA_RETRY=25
    # A file name starting with "file:" is a URI.
    SQLITE_USE_URI=1
    # What SQL accepts and returns: LIKE never matches a BLOB, up to 250000
    # parameters, LIMIT on UPDATE and DELETE (its grammar was made so by
    # scripts/windows-deps), and the functions, virtual tables and hooks of
    # Debian's build.
    SQLITE_LIKE_DOESNT_MATCH_BLOBS
    SQLITE_MAX_VARIABLE_NUMBER=250000
    SQLITE_ENABLE_UPDATE_DELETE_LIMIT=1
    SQLITE_ENABLE_MATH_FUNCTIONS
    SQLITE_SOUNDEX=1
    SQLITE_ENABLE_COLUMN_METADATA
    SQLITE_ENABLE_FTS3
    SQLITE_ENABLE_FTS3_PARENTHESIS
    SQLITE_ENABLE_FTS3_TOKENIZER=1
    SQLITE_ENABLE_FTS4
    SQLITE_ENABLE_FTS5
    SQLITE_ENABLE_RTREE=1
    SQLITE_ENABLE_DBSTAT_VTAB
    SQLITE_ENABLE_STMTVTAB
    SQLITE_ENABLE_UNLOCK_NOTIFY
    SQLITE_ENABLE_PREUPDATE_HOOK
    SQLITE_ENABLE_SESSION
    SQLITE_OMIT_LOAD_EXTENSION)
  # Double-quoted strings (SQLITE_DQS) keep SQLite's default, as on Linux:
  # the program turns them off per connection (SQLITE_DBCONFIG_DQS_DML).
  target_compile_options(multiplayer_sqlite3 PRIVATE -O2 -fno-strict-aliasing -w)
  add_library(SQLite::SQLite3 ALIAS multiplayer_sqlite3)
endfunction()

function(_multiplayer_windows_libpq openssl libpq)
  add_library(OpenSSL::Crypto STATIC IMPORTED GLOBAL)
  set_target_properties(OpenSSL::Crypto PROPERTIES
    IMPORTED_LOCATION ${openssl}/lib/libcrypto.a
    INTERFACE_INCLUDE_DIRECTORIES ${openssl}/include
    INTERFACE_LINK_LIBRARIES "ws2_32;gdi32;crypt32;advapi32;user32")
  add_library(OpenSSL::SSL STATIC IMPORTED GLOBAL)
  set_target_properties(OpenSSL::SSL PROPERTIES
    IMPORTED_LOCATION ${openssl}/lib/libssl.a
    INTERFACE_INCLUDE_DIRECTORIES ${openssl}/include
    INTERFACE_LINK_LIBRARIES OpenSSL::Crypto)
  # libpq's own parts first, then what they call: PostgreSQL's common and
  # port libraries, OpenSSL, and Windows' sockets, security (SSPI) and shell
  # (the user's application data folder, where pgpass.conf and root.crt are).
  add_library(multiplayer::libpq STATIC IMPORTED GLOBAL)
  set_target_properties(multiplayer::libpq PROPERTIES
    IMPORTED_LOCATION ${libpq}/lib/libpq.a
    INTERFACE_INCLUDE_DIRECTORIES ${libpq}/include
    INTERFACE_LINK_LIBRARIES
    "${libpq}/lib/libpgcommon_shlib.a;${libpq}/lib/libpgport_shlib.a;OpenSSL::SSL;secur32;ws2_32;shell32;advapi32")
endfunction()

# GoogleTest's sources as Debian ships them, built static for Windows. Its
# own threads support stays off: on Windows it then uses the system's locks
# rather than MinGW's winpthread.
function(_multiplayer_windows_gtest)
  set(source /usr/src/googletest)
  if(NOT EXISTS ${source}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources are not in ${source}: install the package libgtest-dev")
  endif()
  set(gtest_disable_pthreads ON CACHE BOOL "GoogleTest without pthreads (Windows build)")
  set(INSTALL_GTEST OFF CACHE BOOL "Install GoogleTest")
  set(BUILD_GMOCK ON CACHE BOOL "Build GoogleMock")
  add_subdirectory(${source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endfunction()
