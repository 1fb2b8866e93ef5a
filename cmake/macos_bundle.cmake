# The macOS application bundle: its name, version and identifier, and an icon set of the standard sizes
# drawn by the picture tool, turned into the bundle's .icns by the system's iconutil.
if(NOT APPLE)
    return()
endif()
set_target_properties(talvex PROPERTIES
    MACOSX_BUNDLE_BUNDLE_NAME ${TALVEX_PRODUCT_NAME}
    MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
    MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION}
    MACOSX_BUNDLE_GUI_IDENTIFIER ${TALVEX_APP_ID}
    MACOSX_BUNDLE_INFO_STRING "${TALVEX_PRODUCT_NAME} ${PROJECT_VERSION}"
    OUTPUT_NAME ${TALVEX_PRODUCT_NAME})
if(TALVEX_BUILD_TOOLS)
    set(iconset ${PROJECT_BINARY_DIR}/talvex.iconset)
    set(pngs)
    foreach(pair IN ITEMS 16:16x16 32:16x16@2x 32:32x32 64:32x32@2x 128:128x128 256:128x128@2x 256:256x256)
        string(REPLACE ":" ";" pair ${pair})
        list(GET pair 0 size)
        list(GET pair 1 name)
        talvex_draw_icon(${size} ${iconset}/icon_${name}.png)
        list(APPEND pngs ${iconset}/icon_${name}.png)
    endforeach()
    set(icns ${PROJECT_BINARY_DIR}/talvex.icns)
    add_custom_command(OUTPUT ${icns} COMMAND iconutil -c icns -o ${icns} ${iconset} DEPENDS ${pngs} VERBATIM)
    target_sources(talvex PRIVATE ${icns})
    set_source_files_properties(${icns} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
    set_target_properties(talvex PROPERTIES MACOSX_BUNDLE_ICON_FILE talvex.icns)
endif()
