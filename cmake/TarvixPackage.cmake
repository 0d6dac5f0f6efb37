# What `cmake --install` puts where, and the Debian package CPack makes of it
# (scripts/package). The executables look for their shared data at
# ../share/tarvix, so the package also works unpacked under any root.
set(TARVIX_HOMEPAGE "https://tarvix.example/remote-programmer" CACHE STRING
  "The home page named by the AppStream metainfo; its screenshots/ hold the pictures of docs/screenshots")
set(TARVIX_MAINTAINER "Tarvix <support@tarvix.example>" CACHE STRING "The package's maintainer")
set(TARVIX_APP_ID com.tarvix.RemoteProgrammer)

install(TARGETS tarvix tarvix-cli tarvix-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

file(GLOB help_texts ${CMAKE_SOURCE_DIR}/resources/help/*.txt)
install(FILES ${help_texts} DESTINATION ${CMAKE_INSTALL_DATADIR}/tarvix/help)

install(FILES resources/desktop/${TARVIX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(resources/desktop/${TARVIX_APP_ID}.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/package/${TARVIX_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/${TARVIX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

install(FILES resources/icons/${TARVIX_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES resources/icons/hicolor/${size}x${size}/${TARVIX_APP_ID}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

install(FILES resources/completion/tarvix-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Manual pages and the changelog go compressed, as Debian has them.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(compressed)
foreach(page tarvix tarvix-cli tarvix-sim)
  configure_file(resources/man/${page}.1 ${CMAKE_BINARY_DIR}/package/${page}.1 @ONLY)
  list(APPEND compressed ${CMAKE_BINARY_DIR}/package/${page}.1)
endforeach()
configure_file(resources/package/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
list(APPEND compressed ${CMAKE_BINARY_DIR}/package/changelog)
set(gzipped)
foreach(file ${compressed})
  add_custom_command(OUTPUT ${file}.gz
    COMMAND ${GZIP_EXECUTABLE} -9nf -k ${file}
    DEPENDS ${file} VERBATIM)
  list(APPEND gzipped ${file}.gz)
endforeach()
add_custom_target(tarvix_package_files ALL DEPENDS ${gzipped})
foreach(page tarvix tarvix-cli tarvix-sim)
  install(FILES ${CMAKE_BINARY_DIR}/package/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz resources/package/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvix)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TARVIX_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "program the entry controllers of buildings")
set(CPACK_PACKAGE_DESCRIPTION
  "The Tarvix Remote Programmer keeps a database of apartment and office
buildings, each with a telephone entry controller at its door: the
controller's settings, its special codes and its tenant directory. It
writes them to the controller by serial cable, dial-up modem or over the
network through a serial device server, reads them back, and saves and
prints reports. The database is a file or a shared PostgreSQL server.

The package holds the program (tarvix), its command line (tarvix-cli) and
a simulated controller on a pseudo-terminal (tarvix-sim).")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TARVIX_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded as plug-ins, so no library dependency names them: the database
# engines (a file, a server) and the window system's platform.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-psql, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
include(CPack)
