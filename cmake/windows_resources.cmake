# What the Windows executable carries besides its code, configured on every platform so that the tests
# compile and read it with a cross resource compiler: the icon, the version record (resources/talvex.rc.in)
# and the application manifest (resources/talvex.manifest.in).
set(TALVEX_ICON_FILE ${CMAKE_CURRENT_LIST_DIR}/../resources/panel_icon.ico)
cmake_path(NORMAL_PATH TALVEX_ICON_FILE)
set(TALVEX_VENDOR quorvy)
# Windows shows it in Task Manager and the file's Properties, in the record's language.
set(TALVEX_FILE_DESCRIPTION "Talvex 演讲倒计时器")
# The copyright line of the licence, as the file's Properties show it.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../LICENSE TALVEX_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT TALVEX_COPYRIGHT)
    message(FATAL_ERROR "LICENSE has no copyright line")
endif()
string(REPLACE "(c)" "©" TALVEX_COPYRIGHT "${TALVEX_COPYRIGHT}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/../resources/talvex.manifest.in ${PROJECT_BINARY_DIR}/talvex.manifest @ONLY)
set(TALVEX_MANIFEST_FILE ${PROJECT_BINARY_DIR}/talvex.manifest)
