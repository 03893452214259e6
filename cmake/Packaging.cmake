# SPDX-License-Identifier: MIT
# Desktop integration and the Debian package.
#
#   cmake --install build [--prefix PREFIX]   the programs, Hikyaku and the help pages
#                                             (installed by their folders), the desktop
#                                             entry, the icons and the metainfo, the
#                                             report timer's units, the Ansible fact file
#   (cd build && cpack -G DEB)                build/tansaku_<version>_<arch>.deb, one
#                                             package of everything for a quick local
#                                             install (the packages a distribution makes
#                                             come from debian/)
#
# The application's desktop and AppStream id is TANSAKU_APP_ID (top-level CMakeLists.txt,
# the program names it too).
# The date of the release that project() names; change both together.
set(TANSAKU_RELEASE_DATE "2026-12-18")

set(TANSAKU_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

# --- desktop entry and AppStream metainfo ---------------------------------------------
install(FILES ${TANSAKU_PACKAGING_DIR}/${TANSAKU_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT tansaku)

configure_file(${TANSAKU_PACKAGING_DIR}/${TANSAKU_APP_ID}.metainfo.xml.in
    ${CMAKE_BINARY_DIR}/share/metainfo/${TANSAKU_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/share/metainfo/${TANSAKU_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT tansaku)

# --- manual pages, English and Japanese (docs/man/, written by hand) ------------------
foreach(page tansaku hikyaku)
    install(FILES ${CMAKE_SOURCE_DIR}/docs/man/${page}.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${page})
    install(FILES ${CMAKE_SOURCE_DIR}/docs/man/${page}.ja.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1 RENAME ${page}.1 COMPONENT ${page})
endforeach()

# --- icons: the drawing, and PNG sizes of the hicolor theme rendered from it ----------
set(TANSAKU_ICON_SVG ${TANSAKU_PACKAGING_DIR}/icons/tansaku.svg)
install(FILES ${TANSAKU_ICON_SVG}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT tansaku)

# The PNG sizes are rendered into build/share/icons by app/CMakeLists.txt.
foreach(size IN LISTS TANSAKU_ICON_SIZES)
    install(FILES ${CMAKE_BINARY_DIR}/share/icons/hicolor/${size}x${size}/apps/tansaku.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        COMPONENT tansaku)
endforeach()

# --- for a fleet: the weekly report's systemd units and the Ansible fact file ----------
# The service names the program and the help page by their installed paths, so it is
# written at install time, when the prefix (the package's /usr too) is known. Installed
# disabled: nothing here enables the timer.
set(TANSAKU_FLEET_DIR ${TANSAKU_PACKAGING_DIR}/fleet)
install(CODE "
    set(_prefix \"\${CMAKE_INSTALL_PREFIX}\")
    file(READ \"${TANSAKU_FLEET_DIR}/tansaku-report.service.in\" _unit)
    string(REPLACE \"@BINDIR@\" \"\${_prefix}/${CMAKE_INSTALL_BINDIR}\" _unit \"\${_unit}\")
    string(REPLACE \"@DATADIR@\" \"\${_prefix}/${CMAKE_INSTALL_DATADIR}\" _unit \"\${_unit}\")
    set(_dir \"\$ENV{DESTDIR}\${_prefix}/lib/systemd/system\")
    file(MAKE_DIRECTORY \"\${_dir}\")
    message(STATUS \"Installing: \${_dir}/tansaku-report.service\")
    file(WRITE \"\${_dir}/tansaku-report.service\" \"\${_unit}\")
    " COMPONENT tansaku)
install(FILES ${TANSAKU_FLEET_DIR}/tansaku-report.timer
    DESTINATION lib/systemd/system COMPONENT tansaku)
install(PROGRAMS ${TANSAKU_FLEET_DIR}/tansaku.fact
    DESTINATION ${CMAKE_INSTALL_DATADIR}/tansaku/ansible COMPONENT tansaku)

# --- the Debian package ---------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tansaku)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tansaku authors")
# No address: the project has none yet.
set(CPACK_PACKAGE_CONTACT "Tansaku authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "PC system information in one Japanese window, mailed as a report")
set(CPACK_PACKAGE_DESCRIPTION
    "Tansaku gathers this PC's system information (operating system, processor, memory,\n"
    "screen, keyboard, network adapter and TCP/IP settings, workgroup or domain, uptime,\n"
    "default printer, drives) into one Japanese main window and mails it as a plain-text\n"
    "report through its mail component Hikyaku (ISO-2022-JP; SMTP with STARTTLS or TLS and\n"
    "a login where the server asks for them). It also works\n"
    "from a terminal: tansaku --report, --json and --send.\n"
    "\n"
    "Hikyaku (libhikyaku.so.1 and its send window hikyaku/libhikyaku-gui.so, the hikyaku\n"
    "program,\n"
    "headers, CMake and pkg-config files)\n"
    "sends one Japanese mail per call and can be used by any program.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link are found by dpkg-shlibdeps; the Japanese font the
# windows need, the certificate store the mail component checks servers against, and the
# print client and secret store libraries that the program loads when it first needs them
# (dlopen, which dpkg-shlibdeps cannot see) are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-ipafont-gothic | fonts-japanese-gothic, ca-certificates, libcups2, libsecret-1-0")
# Qt's own texts (the copy and paste menus, "OK") in Japanese, and the icon theme.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
