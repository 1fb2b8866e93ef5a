# The install: the program, and on freedesktop systems its menu entry, icons, software-centre entry,
# manual page, licence and changelog.
include(GNUInstallDirs)
if(WIN32)
    # The one executable at the top of the installed folder and of the zip.
    install(TARGETS talvex RUNTIME DESTINATION .)
else()
    install(TARGETS talvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} BUNDLE DESTINATION .)
endif()
if(NOT UNIX OR APPLE)
    return()
endif()

# The system's Qt is found in the system's folders; Qt's default $ORIGIN search path only fits a program
# shipped with its own copy of the libraries.
set_target_properties(talvex PROPERTIES INSTALL_RPATH "")
# Software centres find the program by its reverse-DNS id, the name of its desktop entry too.
install(FILES resources/${TALVEX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
include(cmake/debian_docs.cmake)
talvex_release_date()
talvex_licence_fields()
configure_file(resources/${TALVEX_APP_ID}.metainfo.xml.in ${TALVEX_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${TALVEX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
talvex_install_debian_docs()

# The program icon at the sizes a desktop asks for, drawn by the picture tool; 48 pixels is the committed
# icon itself.
set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES resources/panel_icon.png DESTINATION ${hicolor}/48x48/apps RENAME talvex.png)
install(FILES resources/panel_icon.svg DESTINATION ${hicolor}/scalable/apps RENAME talvex.svg)
if(TALVEX_BUILD_TOOLS)
    set(pngs)
    foreach(size IN ITEMS 16 32 64 128 256)
        set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/talvex.png)
        talvex_draw_icon(${size} ${png})
        list(APPEND pngs ${png})
        install(FILES ${png} DESTINATION ${hicolor}/${size}x${size}/apps)
    endforeach()
    add_custom_target(talvex_icons ALL DEPENDS ${pngs})
endif()

# A stripped install drops the compiler's version notes along with the symbols, as Debian's own packages do.
string(CONFIGURE [[
    if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND "@CMAKE_OBJCOPY@" --remove-section=.comment --remove-section=.note
            "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_BINDIR@/talvex" COMMAND_ERROR_IS_FATAL ANY)
    endif()
]] strip_notes @ONLY)
install(CODE "${strip_notes}")
