# Where an installed Ortalvin puts its files, and the Debian package around them.
include(GNUInstallDirs)

install(TARGETS ortalvin ortalvin-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

set(ORTALVIN_APP_ID org.ortalvin.ortalvin)
install(FILES "data/${ORTALVIN_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
configure_file("data/${ORTALVIN_APP_ID}.metainfo.xml.in"
               "${ORTALVIN_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/${ORTALVIN_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES window/resources/ortalvin.svg
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME "${ORTALVIN_APP_ID}.svg")
install(FILES window/resources/ortalvin-48.png
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps"
        RENAME "${ORTALVIN_APP_ID}.png")
# Man pages and the changelog carry the project's version and are installed
# gzipped; gzip -n leaves the time out, so the bytes depend on the text alone.
set(ortalvin_gzipped)
foreach(document IN ITEMS ortalvin.1 ortalvin-render.1 changelog)
  configure_file("data/${document}.in" "${document}" @ONLY)
  add_custom_command(
    OUTPUT "${document}.gz"
    COMMAND gzip -n -9 -c "${document}" > "${document}.gz"
    DEPENDS "${PROJECT_BINARY_DIR}/${document}"
    COMMENT "Compressing ${document}"
    VERBATIM)
  list(APPEND ortalvin_gzipped "${PROJECT_BINARY_DIR}/${document}.gz")
endforeach()
add_custom_target(gzipped_documents ALL DEPENDS ${ortalvin_gzipped})
install(FILES "${PROJECT_BINARY_DIR}/ortalvin.1.gz" "${PROJECT_BINARY_DIR}/ortalvin-render.1.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${PROJECT_BINARY_DIR}/changelog.gz" data/copyright
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/ortalvin")

set(CPACK_PACKAGE_NAME ortalvin)
set(CPACK_PACKAGE_VENDOR "Ortalvin")
set(CPACK_PACKAGE_CONTACT "Ortalvin maintainers <maintainers@ortalvin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Below the summary line; lines of at most 80 columns.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Ortalvin plots the saturation curve of a distribution of expiry times over a
figure, so that teachers and students can see how spreading out expiry times
changes the curve. The companion tool ortalvin-render writes the same picture
to a file.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The system's Qt libraries, found from what the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
