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
