# Where `cmake --install` puts the program, as a Linux desktop program keeps it:
#   bin/Corvella, bin/corvella-dump
#   share/corvella/Setting/        the reference lists and the translation file
#   share/corvella/Corvella.chm    the compiled help (when chmcmd built it)
#   share/corvella/help/           the same help as HTML pages, for a desktop without a CHM viewer
#   share/corvella/samples/        the sample files
#   share/applications/corvella.desktop, share/icons/hicolor/scalable/apps/corvella.svg,
#   share/mime/packages/corvella.xml (application/marc: *.mrc, *.marc)
# The program finds share/corvella from its own folder (../share/corvella), so any prefix works.
# A build folder keeps the same files beside the executables (bin/Setting, bin/Corvella.chm,
# bin/help, the samples in bin itself).
include(GNUInstallDirs)

set(CORVELLA_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/corvella)

# The HTML pages of the help beside the executables of the build, as they are installed.
file(GLOB CORVELLA_HELP_PAGES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/data/help/*.html ${PROJECT_SOURCE_DIR}/data/help/*.css)
set(CORVELLA_HELP_PAGE_COPIES)
foreach(page ${CORVELLA_HELP_PAGES})
    get_filename_component(name ${page} NAME)
    add_custom_command(OUTPUT ${CORVELLA_OUTPUT_DIR}/help/${name}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page} ${CORVELLA_OUTPUT_DIR}/help/${name}
        DEPENDS ${page}
        COMMENT "Placing help/${name} beside the executables")
    list(APPEND CORVELLA_HELP_PAGE_COPIES ${CORVELLA_OUTPUT_DIR}/help/${name})
endforeach()
add_custom_target(corvella_help_pages ALL DEPENDS ${CORVELLA_HELP_PAGE_COPIES})

install(TARGETS corvella-dump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET Corvella)
    install(TARGETS Corvella RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/Setting/ DESTINATION ${CORVELLA_INSTALL_DATADIR}/Setting)
install(FILES ${CORVELLA_HELP_PAGES} DESTINATION ${CORVELLA_INSTALL_DATADIR}/help)
if(TARGET corvella_help)
    install(FILES ${CORVELLA_OUTPUT_DIR}/Corvella.chm DESTINATION ${CORVELLA_INSTALL_DATADIR})
endif()
file(GLOB CORVELLA_INSTALLED_SAMPLES ${PROJECT_SOURCE_DIR}/data/samples/*.iso)
install(FILES ${CORVELLA_INSTALLED_SAMPLES} ${PROJECT_SOURCE_DIR}/data/samples/README.md
    DESTINATION ${CORVELLA_INSTALL_DATADIR}/samples)
if(TARGET Corvella)
    install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/corvella.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/corvella.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/corvella-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME corvella.xml)
endif()

# scripts/package.sh: a .deb of what is installed above, with /usr as its prefix. Its Depends
# come from the libraries the executables link (dpkg-shlibdeps, Debian package dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvella)
set(CPACK_PACKAGE_VENDOR "Corvella developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer of ISO 2709 bibliographic record files (RUSMARC, UNIMARC, MARC 21)")
set(CPACK_PACKAGE_DESCRIPTION "Corvella shows the records of an ISO 2709 file as a tree (volumes under\n\
their set, by field 461) and the selected record's fields in a grid with\n\
their RUSMARC names, in the detected or chosen character set.\n\
corvella-dump prints what an open finds as JSON Lines.")
set(CPACK_PACKAGE_CONTACT "Corvella developers <corvella@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The help opens through the desktop's launcher: xdg-open, and a CHM viewer when there is one.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xchm")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
