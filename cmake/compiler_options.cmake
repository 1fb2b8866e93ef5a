# How every target of the program is compiled: C++20, every warning an error, and the sanitizers when
# asked for.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-Wall -Wextra -Wpedantic -Wold-style-cast -Wsuggest-override -Werror)
elseif(MSVC)
    add_compile_options(/W4 /WX /utf-8)
endif()
# Forbids connect() without a context object; takes effect from Qt 6.7 on.
add_compile_definitions(QT_NO_CONTEXTLESS_CONNECT QT_NO_KEYWORDS)

if(TALVEX_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Lean on Windows: every function and datum in its own section, so that the linker drops what nothing
# calls (the static Qt is built so too; app/ links the executable with --gc-sections).
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-ffunction-sections -fdata-sections)
endif()
