# `cpack -G DEB` in the build folder: a package that apt installs with what the program needs to run.
# The package's name, vendor and description serve the Windows packages too.

# As Debian builds its own packages: string and memory calls checked where the optimiser knows the sizes,
# the relocations read-only and bound at start.
if(UNIX AND NOT APPLE)
    if(NOT TALVEX_SANITIZE)
        foreach(target IN ITEMS talvex_logic talvex_platform talvex_sway talvex_posix talvex_controls
                               talvex_settings talvex_timer_window talvex_control_panel talvex_app talvex)
            target_compile_definitions(${target} PRIVATE
                $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
        endforeach()
    endif()
    target_link_options(talvex PRIVATE LINKER:-z,relro,-z,now)
endif()

set(CPACK_PACKAGE_NAME talvex)
set(CPACK_PACKAGE_VENDOR quorvy)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Countdown timer for slide presentations")
set(CPACK_PACKAGE_DESCRIPTION "A borderless strip of seven-segment digits stays above every window,
the slide show included, and counts the talk down in green and the overtime
up in magenta. A small control panel sets the minutes.")
# A domain reserved for examples: the project has no public address.
set(CPACK_PACKAGE_CONTACT ${TALVEX_CONTACT})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TALVEX_HOMEPAGE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the program links come from dpkg-shlibdeps; what it only loads at run time is named:
# Qt's X11 platform plugin and a font with the Chinese captions.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk")
