# Where an installed Ortalvin puts its files, and the Debian package around them.
include(GNUInstallDirs)

install(TARGETS ortalvin ortalvin-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

set(ORTALVIN_APP_ID org.ortalvin.Ortalvin)
install(FILES "data/${ORTALVIN_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "data/${ORTALVIN_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES window/resources/ortalvin.svg
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME "${ORTALVIN_APP_ID}.svg")
install(FILES window/resources/ortalvin-48.png
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps"
        RENAME "${ORTALVIN_APP_ID}.png")
install(FILES data/ortalvin.1 data/ortalvin-render.1
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

set(CPACK_PACKAGE_NAME ortalvin)
set(CPACK_PACKAGE_VENDOR "Ortalvin")
set(CPACK_PACKAGE_CONTACT "Ortalvin maintainers <maintainers@ortalvin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Ortalvin plots the saturation curve of a distribution of expiry times over a figure, "
    "so that teachers and students can see how spreading out expiry times changes the curve. "
    "The companion tool ortalvin-render writes the same picture to a file.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The system's Qt libraries, found from what the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
