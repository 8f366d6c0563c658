# The installed tree and its Debian package.
#
#   cmake --install build --prefix DIR   lays out bin/, share/applications, the icons of
#                                        the hicolor theme and share/doc/veltrana
#   bash scripts/package.sh              builds the .deb with CPack
#
# Without the desktop program (VELTRANA_GUI=OFF) the tree and the package veltrana-recorder
# hold the recorder, its user unit, its manual page and the package's documents.

include(GNUInstallDirs)

if(VELTRANA_GUI)
    set(VELTRANA_PACKAGE_NAME veltrana)
else()
    set(VELTRANA_PACKAGE_NAME veltrana-recorder)
endif()
# What the install rules take from the build besides the source tree, so that whatever
# packs or installs the build tree can wait for it (the package test).
add_custom_target(package-contents)

install(TARGETS veltrana-recorder RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
add_dependencies(package-contents veltrana-recorder)
# The user unit template of the recorder (systemctl --user enable veltrana-recorder@NAME).
# Its ExecStart= names the program under the prefix of the installation, which is known
# only when installing (cmake --install --prefix, or CPack's /usr). Installs into different
# places may run at the same time (the package tests do), so each destination stages its
# unit in a folder of its own: a shared file would be written by one while another reads it.
set(VELTRANA_UNIT_TEMPLATE ${PROJECT_SOURCE_DIR}/packaging/veltrana-recorder@.service.in)
install(CODE "
    set(VELTRANA_RECORDER_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/veltrana-recorder\")
    string(MD5 veltrana_unit_key \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(veltrana_unit_staging \"${CMAKE_BINARY_DIR}/unit/\${veltrana_unit_key}\")
    configure_file(\"${VELTRANA_UNIT_TEMPLATE}\"
                   \"\${veltrana_unit_staging}/veltrana-recorder@.service\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/user\" TYPE FILE
         FILES \"\${veltrana_unit_staging}/veltrana-recorder@.service\")
    file(REMOVE_RECURSE \"\${veltrana_unit_staging}\")
")

set(VELTRANA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${VELTRANA_PACKAGE_NAME})
if(VELTRANA_GUI)
    install(TARGETS veltrana RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/veltrana.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    # The program icon in the sizes of the hicolor theme, as icon-render draws them.
    get_target_property(VELTRANA_ICON_THEME_DIR program-icons VELTRANA_ICON_THEME_DIR)
    install(DIRECTORY ${VELTRANA_ICON_THEME_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
    add_dependencies(package-contents veltrana program-icons)
    # What software centres show of the program (AppStream), named after its component id.
    configure_file(${PROJECT_SOURCE_DIR}/packaging/veltrana.metainfo.xml
                   ${CMAKE_BINARY_DIR}/de.quessel_zarn.veltrana.metainfo.xml @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/de.quessel_zarn.veltrana.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    # The program's own type of configuration file, recognised by its magic line; the
    # triggers of shared-mime-info bring the desktop's MIME database up to date.
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/veltrana.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
    # The German manual that the help command shows.
    if(EXISTS ${PROJECT_SOURCE_DIR}/help)
        install(DIRECTORY ${PROJECT_SOURCE_DIR}/help/ DESTINATION ${VELTRANA_DOC_DIR})
    endif()
endif()

# The files Debian wants beside the documentation.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${VELTRANA_DOC_DIR})
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/changelog @ONLY)
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
    COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/changelog)
add_custom_target(package-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${VELTRANA_DOC_DIR})
add_dependencies(package-contents package-changelog)

set(VELTRANA_MANUAL_PAGE_NAMES veltrana-recorder)
if(VELTRANA_GUI)
    list(APPEND VELTRANA_MANUAL_PAGE_NAMES veltrana)
endif()
foreach(page ${VELTRANA_MANUAL_PAGE_NAMES})
    configure_file(${PROJECT_SOURCE_DIR}/packaging/${page}.1 ${CMAKE_BINARY_DIR}/${page}.1 @ONLY)
    add_custom_command(
        OUTPUT ${CMAKE_BINARY_DIR}/${page}.1.gz
        COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/${page}.1 > ${CMAKE_BINARY_DIR}/${page}.1.gz
        DEPENDS ${CMAKE_BINARY_DIR}/${page}.1)
    list(APPEND VELTRANA_MANUAL_PAGES ${CMAKE_BINARY_DIR}/${page}.1.gz)
endforeach()
add_custom_target(manual-page ALL DEPENDS ${VELTRANA_MANUAL_PAGES})
install(FILES ${VELTRANA_MANUAL_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
add_dependencies(package-contents manual-page)

# Only the program goes into the package, not the simulator or the test programs.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VELTRANA_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Veltrana-Entwicklung <veltrana@quessel-zarn.de>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "records the tag events of RFID servers into ODBC")
# CPack puts the summary in the synopsis line and indents every line of this text by one
# blank, as the control file wants it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Veltrana holds a TCP connection to every configured RFID server, logs in,
fetches buffered events and receives direct ones, checks each event's time
and stores it as one row of an ODBC database: an SQLite3 file on one
machine, or a PostgreSQL server that many recorders share.")
if(VELTRANA_GUI)
    string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "
.
It shows every server's live status, counts the stored events, exports and
imports them, and runs unattended from the notification area. Events that
arrive while the database is away wait in a local journal. The user
interface is German.")
endif()
string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "
.
veltrana-recorder records a configuration without a desktop, as a systemd
user service (veltrana-recorder@.service).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsqliteodbc")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "odbc-postgresql")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
# The desktop database and the icon cache are brought up to date by the triggers of
# desktop-file-utils and hicolor-icon-theme; no maintainer scripts of our own.
include(CPack)
