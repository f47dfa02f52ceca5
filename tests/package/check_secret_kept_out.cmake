# cmake -DSOURCE_DIR=<source> -DBUILD_DIR=<folder> -P check_secret_kept_out.cmake
#
# A Data Source that carries a password is configured in turn into one
# build folder; the manual page the build makes must not hold the password,
# and must say why the Data Source is not shown.
cmake_minimum_required(VERSION 3.25)

set(secret "s3cretPw")  # nothing roff would escape
set(sources
  "postgresql://alice:${secret}@dbserver/multiplayer"
  "postgresql://alice:${secret}@dbserver:5432/multiplayer?sslmode=verify-full"
  "host=dbserver dbname=multiplayer password=${secret}"
  "host=dbserver sslpassword=${secret} dbname=multiplayer"
  "postgresql://dbserver/multiplayer?user=alice&password=${secret}")
foreach(source IN LISTS sources)
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BUILD_DIR}" -G Ninja
                          -DBUILD_TESTING=OFF
                          -DSTORE_PROVIDER=PostgreSQL "-DSTORE_DATA_SOURCE=${source}"
                  RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(failed)
    message(FATAL_ERROR "configuring for ${source} failed:\n${log}")
  endif()
  file(READ "${BUILD_DIR}/package/multiplayer.1" page)
  string(FIND "${page}" "${secret}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the manual page shows the password of ${source}")
  endif()
  string(FIND "${page}" "it carries a password" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page does not say why the Data Source ${source} is not shown")
  endif()
endforeach()
