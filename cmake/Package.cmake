# The Debian package a site deploys to its desktops: `cpack -G DEB` in a
# build configured for the site's database (scripts/package does it all).
# The package carries that one database's settings, so it is built per site.
include(GNUInstallDirs)

set(MULTIPLAYER_PACKAGE_MAINTAINER "multiplayer developers <multiplayer@example.org>" CACHE STRING
    "Maintainer of the package, as Name <address>: the site that builds it")
set(MULTIPLAYER_PACKAGE_RELEASE 1 CACHE STRING
    "Debian revision of the package; raise it to deploy a rebuild of the same version")

set(package_dir "${PROJECT_BINARY_DIR}/package")
set(doc_dir "${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME}")

# The manual page names the database the build was made for (one with a
# password never gets this far: see DataSourceSecret.cmake).
set(MAN_DATA_SOURCE "${STORE_DATA_SOURCE}")
# roff: a backslash is written \e, a minus sign \- (a plain - may be set as a
# hyphen, which would not copy back as a minus).
string(REPLACE "\\" "\\e" MAN_DATA_SOURCE "${MAN_DATA_SOURCE}")
string(REPLACE "-" "\\-" MAN_DATA_SOURCE "${MAN_DATA_SOURCE}")
# A Data Source longer than a line must not be hyphenated (a copied URI would
# carry the hyphen): each word is marked \% (never hyphenate; also keeps a
# leading dot from reading as a request), and may break only after a slash,
# comma, ?, & or ; (\:, a break that adds nothing).
string(REGEX REPLACE "(/+|[,?&;])" "\\1\\\\:" MAN_DATA_SOURCE "${MAN_DATA_SOURCE}")
string(REPLACE " " " \\%" MAN_DATA_SOURCE "\\%${MAN_DATA_SOURCE}")
string(REPLACE "-" "\\-" MAN_PROVIDER "${STORE_PROVIDER}")
string(REPLACE "-" "\\-" MAN_MODULE "${CMAKE_INSTALL_FULL_LIBDIR}/multiplayer/libmultiplayer_postgres.so")
set(MAN_CONNECTION_TIMEOUT "${STORE_CONNECTION_TIMEOUT}")
set(MAN_COMMAND_TIMEOUT "${STORE_COMMAND_TIMEOUT}")
# Dates honour SOURCE_DATE_EPOCH, so that a rebuild is the same package.
string(TIMESTAMP MAN_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(PACKAGE_VERSION "${PROJECT_VERSION}-${MULTIPLAYER_PACKAGE_RELEASE}")
set(PACKAGE_MAINTAINER "${MULTIPLAYER_PACKAGE_MAINTAINER}")
configure_file(resources/multiplayer.1.in "${package_dir}/multiplayer.1" @ONLY)
configure_file(resources/changelog.Debian.in "${package_dir}/changelog.Debian" @ONLY)

# Compressed as Debian wants them: best compression, no name or time stored.
set(compressed)
foreach(file IN ITEMS multiplayer.1 changelog.Debian)
  add_custom_command(OUTPUT "${package_dir}/${file}.gz"
    COMMAND gzip -9nc "${package_dir}/${file}" > "${package_dir}/${file}.gz"
    DEPENDS "${package_dir}/${file}"
    VERBATIM)
  list(APPEND compressed "${package_dir}/${file}.gz")
endforeach()
add_custom_target(multiplayer_package_docs ALL DEPENDS ${compressed})

install(FILES "${package_dir}/multiplayer.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Software centres show the newest release the metainfo lists: a site's
# build of a version it does not list yet lists it first, dated the day of
# the build.
file(READ resources/io.github.multiplayer.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<release version=\"${PROJECT_VERSION}\"")
  string(TIMESTAMP release_date "%Y-%m-%d" UTC)
  string(REPLACE "<releases>\n" "<releases>\n    <release version=\"${PROJECT_VERSION}\" date=\"${release_date}\"/>\n"
         metainfo "${metainfo}")
endif()
file(CONFIGURE OUTPUT "${package_dir}/io.github.multiplayer.metainfo.xml" CONTENT "${metainfo}" @ONLY)
install(FILES "${package_dir}/io.github.multiplayer.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES resources/copyright DESTINATION ${doc_dir})
# What only a Debian package carries: `cmake --install` leaves it out (a
# lintian override or a Debian changelog means nothing under /usr/local), the
# package build puts it in (CPACK_COMPONENTS_ALL below).
install(FILES "${package_dir}/changelog.Debian.gz" DESTINATION ${doc_dir} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES resources/multiplayer.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME multiplayer COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "multiplayer developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shared message table for the desktop")
# The synopsis line comes from the summary; this is the text under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Every running copy of the program, on whatever machine, opens the same
database: the table Messages on a shared SQLite file or a PostgreSQL server.
The window shows the first message; one button adds a message, another
re-reads the table.
.
This package was built for one site's database (${STORE_PROVIDER}),
which is fixed in the program; see multiplayer(1).")
set(CPACK_PACKAGE_CONTACT "${MULTIPLAYER_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MULTIPLAYER_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${MULTIPLAYER_PACKAGE_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # multiplayer_<version>-<release>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds the X server through a plugin, which no library links to. libpq
# comes in through the PostgreSQL module's own link, in a build for a server.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_GENERATOR DEB)
# One package of everything installed, and the Debian files with it.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
include(CPack)
