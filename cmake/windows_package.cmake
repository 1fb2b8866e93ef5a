# The Windows packages, made by `cpack -G "NSIS;ZIP"` in the cross build folder: a per-user installer
# from the template in cmake/nsis (no administrator rights, a Start-menu entry, an uninstaller
# registered for the current user that leaves the settings), and a portable zip of the one executable.
set(CPACK_GENERATOR "NSIS;ZIP")
# The Debian package's /usr does not apply: the executable sits at the top.
unset(CPACK_PACKAGING_INSTALL_PREFIX)
set(CPACK_PACKAGE_FILE_NAME talvex-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${TALVEX_PRODUCT_NAME})
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ${TALVEX_PRODUCT_NAME})
set(CPACK_NSIS_PACKAGE_NAME ${TALVEX_PRODUCT_NAME})
set(CPACK_NSIS_DISPLAY_NAME ${TALVEX_PRODUCT_NAME})
set(CPACK_NSIS_INSTALLED_ICON_NAME talvex.exe)
set(CPACK_NSIS_MUI_ICON ${TALVEX_ICON_FILE})
set(CPACK_NSIS_MUI_UNIICON ${TALVEX_ICON_FILE})
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/nsis)
set(CPACK_NSIS_URL_INFO_ABOUT ${TALVEX_HOMEPAGE})
set(CPACK_TALVEX_COPYRIGHT ${TALVEX_COPYRIGHT})
# The named mutex platform/windows/running_mark.cpp holds while the program runs; the installer and the
# uninstaller look for it. Local: the user's own session, where the per-user installer runs.
# Written into CPackConfig.cmake as it stands, hence the backslash doubled twice.
set(CPACK_TALVEX_RUNNING_MARK "Local\\\\com.quorvy.talvex.running")

# Signing, when scripts/sign-windows.sh is given a certificate: the executable of the packages here,
# after CPack's strip (which rewrites it), and the uninstaller and the installer within the NSIS run.
set(CPACK_TALVEX_SIGN_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/sign-windows.sh)
install(CODE "execute_process(COMMAND \"${CPACK_TALVEX_SIGN_SCRIPT}\"
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:talvex>\" COMMAND_ERROR_IS_FATAL ANY)")
