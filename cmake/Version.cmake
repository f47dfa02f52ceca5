# The version a site gives its build: one value for the Windows program's
# version information, the MSI's ProductVersion and the Debian package's
# version, so that a rebuild for the same site can be told from the last one
# and replaces it. Read before project(), which takes it as its VERSION.
set(MULTIPLAYER_VERSION 1.0.0 CACHE STRING
    "The build's version, major.minor.patch (raise it to deploy a rebuild over an installed one)")

# Windows Installer compares only three fields, the first two up to 255 and
# the third up to 65535; Debian compares digits as numbers, so a leading zero
# would name the same version twice.
set(number "(0|[1-9][0-9]*)")
if(NOT MULTIPLAYER_VERSION MATCHES "^${number}\\.${number}\\.${number}$"
   OR CMAKE_MATCH_1 GREATER 255 OR CMAKE_MATCH_2 GREATER 255 OR CMAKE_MATCH_3 GREATER 65535)
  message(FATAL_ERROR "MULTIPLAYER_VERSION is \"${MULTIPLAYER_VERSION}\": it must be three numbers "
                      "major.minor.patch without leading zeros, such as 1.0.1, the first two at most 255 "
                      "and the third at most 65535 (what Windows Installer compares).")
endif()
unset(number)
