#!/usr/bin/env bash
# Cross-builds Talvex for 64-bit Windows on Debian:
#   scripts/build-windows.sh [--qt-only] [build folder, default build-windows]
# 1. a static Qt for x86_64-w64-mingw32, built once from Debian's own qt6-base source package of the
#    host Qt's version (the host Qt serves as its host tools) into a cache outside the tree, keyed by
#    that version, the compiler, the toolchain file and the option set below;
# 2. <build folder>/talvex.exe: one executable, importing only Windows' own DLLs;
# 3. the per-user NSIS installer and the portable zip (CPack) beside it.
# ccache keeps a rebuild of Qt from scratch (a changed option) to minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
qt_only=0
if [ "${1:-}" = --qt-only ]; then qt_only=1; shift; fi
build=$(realpath -m "${1:-$root/build-windows}")
jobs=${TALVEX_JOBS:-2}
cache=${TALVEX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/talvex}
toolchain=$root/cmake/mingw-w64-x86_64.cmake

qt_deb_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
qt_version=${qt_deb_version%%+*}

# What the program does not use is switched off, which keeps the executable small; OpenGL only
# through INPUT_opengl (FEATURE_opengl alone leaves dynamic GL on, which the Windows plugin needs).
# Debian removed the wintab headers, hence no tablet events; direct2d stays at its default, since
# the DirectWrite font database needs it at link time.
qt_options=(
    -DCMAKE_BUILD_TYPE=Release -DFEATURE_optimize_size=ON
    -DBUILD_SHARED_LIBS=OFF -DFEATURE_static_runtime=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DINPUT_opengl=no -DFEATURE_vulkan=OFF
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=OFF
    -DFEATURE_zstd=OFF -DFEATURE_glib=OFF -DFEATURE_icu=OFF -DFEATURE_freetype=OFF
    -DFEATURE_fontconfig=OFF -DFEATURE_pkg_config=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_tabletevent=OFF -DFEATURE_sessionmanager=OFF
    -DFEATURE_gif=OFF -DFEATURE_imageformat_ppm=OFF -DFEATURE_imageformat_xbm=OFF
    -DFEATURE_style_fusion=OFF
    -DFEATURE_colordialog=OFF -DFEATURE_fontdialog=OFF -DFEATURE_filedialog=OFF
    -DFEATURE_wizard=OFF -DFEATURE_mdiarea=OFF -DFEATURE_calendarwidget=OFF
    -DFEATURE_undoview=OFF -DFEATURE_undostack=OFF -DFEATURE_undocommand=OFF -DFEATURE_undogroup=OFF
    -DFEATURE_textodfwriter=OFF
)
compiler_version=$(x86_64-w64-mingw32-g++-posix -dumpfullversion)
key=$(printf '%s\n' "$qt_deb_version" "$compiler_version" "${qt_options[@]}" | cat - "$toolchain" |
    sha256sum | cut -c1-12)
qt_prefix=$cache/qt-$qt_version-mingw64-static-$key
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR=$cache

# Debian's archive serves the source: a deb-src entry for each of the machine's Debian deb entries,
# in an apt configuration of our own (its own lists), so the machine's apt is left as it is.
fetch_qt_source() {
    local apt=$cache/apt
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts" "$cache/src"
    apt-get indextargets --format '$(ORIGIN)|$(BASE_URI)|$(RELEASE)|$(COMPONENT)|$(CREATED_BY)' |
        awk -F'|' '$1 == "Debian" && $5 == "Packages" {
            uri = $2; sub("dists/.*", "", uri); print "deb-src " uri " " $3 " " $4 }' |
        sort -u >"$apt/sources.list"
    [ -s "$apt/sources.list" ] || { echo "no Debian deb entry in apt's sources" >&2; exit 1; }
    local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1)
    apt-get "${opts[@]}" -qq update
    (cd "$cache/src" && apt-get "${opts[@]}" -qq source --only-source "qt6-base=$qt_deb_version")
}

build_qt() {
    local src
    src=$(find "$cache/src" -maxdepth 1 -type d -name "qt6-base-$qt_version*" | head -1)
    if [ -z "$src" ] || [ ! -f "$src/.talvex-unpacked" ]; then
        rm -rf "$cache/src"
        fetch_qt_source
        src=$(find "$cache/src" -maxdepth 1 -type d -name "qt6-base-$qt_version*" | head -1)
        touch "$src/.talvex-unpacked"
    fi
    local qt_build=$cache/build-qt-$key
    rm -rf "$qt_prefix"
    cmake -S "$src" -B "$qt_build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        "${qt_options[@]}"
    cmake --build "$qt_build" --parallel "$jobs"
    cmake --install "$qt_build"
    rm -rf "$qt_build"
    printf '%s\n' "$qt_deb_version" "${qt_options[@]}" >"$qt_prefix/talvex-qt-options.txt"
}

start=$SECONDS
if [ ! -f "$qt_prefix/talvex-qt-options.txt" ]; then
    echo "Building the static Qt $qt_deb_version for Windows into $qt_prefix"
    build_qt
fi
echo "Static Qt: $qt_prefix ($((SECONDS - start)) s)"
[ "$qt_only" = 1 ] && exit 0

# Qt's generated toolchain file chain-loads the project's MinGW toolchain file, named here so that a
# cached Qt does not depend on the folder it was built from.
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DTALVEX_BUILD_TESTS=OFF -DTALVEX_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" --parallel "$jobs"
# Self-contained: no DLL of MinGW's runtime or of Qt beside it, only Windows' own.
imports=$(x86_64-w64-mingw32-objdump -p "$build/talvex.exe" | sed -n 's/^\s*DLL Name: //p' | sort -u)
if grep -Eiv '^(api-ms-win-[a-z0-9-]+|advapi32|comctl32|comdlg32|d2d1|d3d11|d3d9|dwmapi|dwrite|dxgi|gdi32|imm32|kernel32|msvcrt|netapi32|ntdll|ole32|oleaut32|setupapi|shcore|shell32|shlwapi|ucrtbase|user32|userenv|uxtheme|version|winmm|winspool\.drv|wtsapi32|ws2_32|authz|mpr|crypt32|bcrypt|secur32)(\.dll)?$' <<<"$imports"; then
    echo "talvex.exe imports a DLL that is not Windows' own (above)" >&2
    exit 1
fi
(cd "$build" && cpack -G "NSIS;ZIP" >/dev/null)
# --- Signing (scripts/sign-windows.sh): the packages' executable, the uninstaller and the installer are
# signed within the CPack run above when a certificate is given; the build's own executable here.
if [ -n "${TALVEX_SIGN_PKCS12:-}" ]; then
    "$root/scripts/sign-windows.sh" "$build/talvex.exe"
    echo "Signed with the certificate of $TALVEX_SIGN_PKCS12"
else
    echo "Unsigned: no certificate given (TALVEX_SIGN_PKCS12, see scripts/sign-windows.sh)"
fi
# --- end of signing
echo "Built $build/talvex.exe ($(stat -c %s "$build/talvex.exe") bytes) and the packages:"
ls -1 "$build"/talvex-*-windows-x64.*
