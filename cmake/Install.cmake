# What `cmake --install` puts where on Linux: the program, its manual page, its menu entry, the
# icon at every fixed size of the icon theme, the AppStream description, and the copyright and
# change log that a Debian package carries. The paths are relative to the prefix (/usr/local by default,
# /usr in the package).
include(GNUInstallDirs)

install(TARGETS dravin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The entry's file name is the application id, which the AppStream file's launchable names.
install(FILES ${PROJECT_SOURCE_DIR}/assets/Dravin.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
    RENAME ${DRAVIN_APP_ID}.desktop)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/icons/hicolor
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

configure_file(${PROJECT_SOURCE_DIR}/assets/dravin.metainfo.xml.in
    ${CMAKE_BINARY_DIR}/install/${DRAVIN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/${DRAVIN_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian wants both in /usr/share/doc/<package>, the change log compressed without gzip's own
# name and time stamp. The entry is dated when the build is configured (SOURCE_DATE_EPOCH when
# set, for a reproducible package).
set(DRAVIN_PACKAGE_MAINTAINER "The Dravin developers <maintainers@dravin.invalid>"
    CACHE STRING "Maintainer named in the Debian package and its change log")
string(TIMESTAMP DRAVIN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP DRAVIN_MANUAL_DATE "%Y-%m-%d" UTC)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in
    ${CMAKE_BINARY_DIR}/install/changelog.Debian @ONLY)
execute_process(COMMAND gzip -9 --no-name
    INPUT_FILE ${CMAKE_BINARY_DIR}/install/changelog.Debian
    OUTPUT_FILE ${CMAKE_BINARY_DIR}/install/changelog.Debian.gz
    COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
    ${CMAKE_BINARY_DIR}/install/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/dravin)
# What lintian would say of any package built outside Debian's archive (see the file).
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME dravin)

# The manual page, compressed as Debian wants it.
configure_file(${PROJECT_SOURCE_DIR}/assets/dravin.1.in ${CMAKE_BINARY_DIR}/install/dravin.1 @ONLY)
execute_process(COMMAND gzip -9 --no-name
    INPUT_FILE ${CMAKE_BINARY_DIR}/install/dravin.1
    OUTPUT_FILE ${CMAKE_BINARY_DIR}/install/dravin.1.gz
    COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_BINARY_DIR}/install/dravin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
