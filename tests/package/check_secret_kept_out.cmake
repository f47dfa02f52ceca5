# cmake -DSOURCE_DIR=<source> -DBUILD_DIR=<folder> [-DTOOLCHAIN=<file>] -P check_secret_kept_out.cmake
#
# A Data Source that carries a password, in every form libpq reads (and the
# program refuses when it starts), stops the configure step with a message
# that says so and does not repeat it, before anything is written: no window
# design, no manual page, and the password nowhere in the build folder. A
# Data Source without one configures, and writes both, first: so the checks
# for what was not written can fail. With TOOLCHAIN, the same for the
# Windows build, where the MSI's description stands for the manual page.
cmake_minimum_required(VERSION 3.25)

set(secret "s3cretPw")
set(design "${BUILD_DIR}/multiplayer_design/form1.design")
set(page "${BUILD_DIR}/package/multiplayer.1")
set(toolchain "")
if(TOOLCHAIN)
  set(page "${BUILD_DIR}/multiplayer_msi/multiplayer.wxs")
  set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()

# configure(<provider> <data source> <result var> <output var>)
function(configure provider source result output)
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BUILD_DIR}" -G Ninja ${toolchain}
                          -DBUILD_TESTING=OFF "-DSTORE_PROVIDER=${provider}" "-DSTORE_DATA_SOURCE=${source}"
                  RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
  set(${result} "${failed}" PARENT_SCOPE)
  set(${output} "${log}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${BUILD_DIR}")
configure(PostgreSQL "postgresql://alice@dbserver/multiplayer" failed log)
if(failed OR NOT EXISTS "${design}" OR NOT EXISTS "${page}")
  message(FATAL_ERROR "a Data Source without a password did not configure, or wrote no design or manual page:\n${log}")
endif()

# provider | Data Source | what the message says
set(cases
  "PostgreSQL|postgresql://alice:${secret}@dbserver/multiplayer|carries a password (password)"
  "PostgreSQL|postgresql://alice:${secret}@dbserver:5432/multiplayer?sslmode=verify-full|carries a password (password)"
  "PostgreSQL|postgres://alice:${secret}@dbserver/multiplayer|carries a password (password)"
  "PostgreSQL|postgresql://:${secret}@dbserver/multiplayer|carries a password (password)"
  "PostgreSQL|postgresql://alice:${secret}@db1:5432,db2:5432/multiplayer?target_session_attrs=read-write|carries a password (password)"
  "PostgreSQL|postgresql://dbserver/multiplayer?user=alice&password=${secret}|carries a password (password)"
  "PostgreSQL|postgresql://dbserver/multiplayer?pass%77ord=${secret}|carries a password (password)"
  "PostgreSQL|postgresql://db1,db2/multiplayer?sslpassword=${secret}|carries a password (sslpassword)"
  "PostgreSQL|host=dbserver dbname=multiplayer password=${secret}|carries a password (password)"
  "PostgreSQL|host=dbserver sslpassword=${secret} dbname=multiplayer|carries a password (sslpassword)"
  "PostgreSQL|host=db1,db2 dbname=multiplayer password = '${secret} and more'|carries a password (password)"
  "postgresql|host=dbserver dbname=multiplayer password=${secret}|carries a password (password)"
  "Microsoft.Jet.OLEDB.4.0|postgresql://alice:${secret}@dbserver/multiplayer|carries a password (password)"
  "PostgreSQL|postgresql://alice:${secret}@dbserver/multiplayer?no_such_option=1|is not a connection string libpq can read")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 provider)
  list(GET parts 1 source)
  list(GET parts 2 says)
  file(REMOVE "${design}" "${page}")
  configure(${provider} "${source}" failed log)
  if(NOT failed)
    message(FATAL_ERROR "configuring for ${source} (${provider}) did not fail")
  endif()
  string(FIND "${log}" "STORE_DATA_SOURCE ${says}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "configuring for ${source} did not say \"${says}\":\n${log}")
  endif()
  string(FIND "${log}" "${secret}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "configuring for ${source} repeated the password:\n${log}")
  endif()
  if(EXISTS "${design}" OR EXISTS "${page}")
    message(FATAL_ERROR "configuring for ${source} wrote the design or the manual page")
  endif()
  file(GLOB_RECURSE written LIST_DIRECTORIES false "${BUILD_DIR}/*")
  foreach(file IN LISTS written)
    file(STRINGS "${file}" holding REGEX "${secret}")
    if(holding)
      message(FATAL_ERROR "configuring for ${source} left the password in ${file}")
    endif()
  endforeach()
endforeach()
