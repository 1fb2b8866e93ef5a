#!/usr/bin/env bash
# Cross-builds Talvex for 64-bit Windows on Debian:
#   scripts/build-windows.sh [--qt-only | --fetch-only] [build folder, default build-windows]
# 1. a static Qt for x86_64-w64-mingw32, built once from Debian's own qt6-base source package of the
#    host Qt's version (the host Qt serves as its host tools) into a cache outside the tree, keyed by
#    that version, the compiler, the toolchain file and the option set below;
# 2. <build folder>/talvex.exe: one executable, importing only Windows' own DLLs;
# 3. the per-user NSIS installer and the portable zip (CPack) beside it.
# --qt-only stops after 1; --fetch-only fetches and unpacks the source and configures Qt, and stops
# there (the first-run path, cheap enough to check on every test run).
# Environment: TALVEX_CACHE (the cache folder, default ~/.cache/talvex), TALVEX_JOBS (2),
# TALVEX_QT_DOWNLOADS (where the downloaded source files are kept, default $TALVEX_CACHE/downloads).
# Qt is built without ccache: its precompiled headers hold the feature macros, which ccache does not
# see when it hashes them, so after a change of the options it would hand back headers of the old
# feature set. The program itself, which has no precompiled headers, is built through ccache.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=all
case "${1:-}" in
    --qt-only) mode=qt; shift ;;
    --fetch-only) mode=fetch; shift ;;
    -*) echo "usage: $0 [--qt-only | --fetch-only] [build folder]" >&2; exit 2 ;;
esac
build=$(realpath -m "${1:-$root/build-windows}")
jobs=${TALVEX_JOBS:-2}
cache=$(realpath -m "${TALVEX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/talvex}")
downloads=$(realpath -m "${TALVEX_QT_DOWNLOADS:-$cache/downloads}")
toolchain=$root/cmake/mingw-w64-x86_64.cmake

tools=(x86_64-w64-mingw32-g++-posix ninja ccache dpkg-source)
[ "$mode" = all ] && tools+=(makensis)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh --windows" >&2; exit 1; }
done

qt_deb_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
qt_version=${qt_deb_version%%+*}

# Only what talvex.exe links is built: Core, Gui and Widgets, the Windows platform plugin with its
# style, and the image formats it reads (JPEG, PNG, ICO). Modules, plugins and dialogs it never uses
# are switched off, which keeps both the build and the executable small: among them the direct2d
# platform plugin (direct2d itself stays, the DirectWrite font engine needs it). Widgets that Qt's
# styles and main window refer to stay: Qt 6.4 does not build without them. OpenGL only through
# INPUT_opengl (FEATURE_opengl alone leaves dynamic GL on, which the Windows plugin needs). Debian
# removed the wintab headers, hence no tablet events.
qt_options=(
    -DCMAKE_BUILD_TYPE=Release -DFEATURE_optimize_size=ON
    -DBUILD_SHARED_LIBS=OFF -DFEATURE_static_runtime=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_direct2d1_1=OFF
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=OFF
    -DFEATURE_zstd=OFF -DFEATURE_glib=OFF -DFEATURE_icu=OFF -DFEATURE_freetype=OFF
    -DFEATURE_fontconfig=OFF -DFEATURE_pkg_config=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_tabletevent=OFF -DFEATURE_sessionmanager=OFF
    -DFEATURE_sharedmemory=OFF -DFEATURE_systemsemaphore=OFF -DFEATURE_process=OFF
    -DFEATURE_commandlineparser=OFF -DFEATURE_jalalicalendar=OFF -DFEATURE_hijricalendar=OFF
    -DFEATURE_pdf=OFF -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF
    -DFEATURE_movie=OFF -DFEATURE_systemtrayicon=OFF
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
qt_build=$cache/build-qt-$key
src=$cache/src/qt6-base-$qt_version

# Debian's archive serves the source: a deb-src entry for each of the machine's Debian deb entries,
# in an apt configuration of our own (its own lists), so the machine's apt is left as it is. apt
# skips a file already in the downloads folder whose checksum matches.
download_qt_source() {
    local apt=$cache/apt
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts" "$downloads"
    # Debian's own entries, known by their Release files' origin; on a machine whose apt lists are
    # still empty, by the archive's name in their address.
    local targets
    targets=$(apt-get indextargets --format '$(ORIGIN)|$(BASE_URI)|$(RELEASE)|$(COMPONENT)|$(CREATED_BY)')
    if ! grep -q '^Debian|' <<<"$targets"; then
        targets=$(apt-get indextargets --no-release-info \
            --format 'Debian|$(BASE_URI)|$(RELEASE)|$(COMPONENT)|$(CREATED_BY)' |
            grep -E '^Debian\|[a-z]+://[^|]*/debian(-security)?/' || true)
    fi
    awk -F'|' '$1 == "Debian" && $5 == "Packages" {
        uri = $2; sub("dists/.*", "", uri); print "deb-src " uri " " $3 " " $4 }' <<<"$targets" |
        sort -u >"$apt/sources.list"
    [ -s "$apt/sources.list" ] || { echo "no Debian deb entry in apt's sources" >&2; exit 1; }
    local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
    apt-get "${opts[@]}" -qq update
    (cd "$downloads" &&
        apt-get "${opts[@]}" -qq source --download-only --only-source "qt6-base=$qt_deb_version")
}

# Unpacked beside its final place and renamed into it, so that an interrupted unpack leaves nothing
# that passes for a source tree.
unpack_qt_source() {
    [ -f "$src/.talvex-unpacked" ] && return
    download_qt_source
    local dsc partial=$cache/src/.unpacking
    dsc=$(find "$downloads" -maxdepth 1 -name "qt6-base_${qt_deb_version#*:}.dsc" | head -1)
    [ -n "$dsc" ] || { echo "apt left no qt6-base_$qt_deb_version.dsc in $downloads" >&2; exit 1; }
    rm -rf "$src" "$partial"
    mkdir -p "$cache/src"
    # apt checked the files against Debian's signed index; dpkg-source checks them against the .dsc.
    dpkg-source -x "$dsc" "$partial" >"$cache/src/unpack.log" 2>&1 ||
        { cat "$cache/src/unpack.log" >&2; exit 1; }
    touch "$partial/.talvex-unpacked"
    mv "$partial" "$src"
}

configure_qt() {
    mkdir -p "$cache"
    cmake -S "$src" -B "$qt_build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        "${qt_options[@]}" >"$qt_build.log" 2>&1 ||
        { tail -n 40 "$qt_build.log" >&2; echo "Qt's configure failed; its log: $qt_build.log" >&2; exit 1; }
}

# Ninja's own lines go to the log; one line about every 5 % of the steps shows the progress. An
# interrupted build resumes where it stopped: the build folder stays until the install is done.
build_qt() {
    local status=0
    cmake --build "$qt_build" --parallel "$jobs" 2>&1 | tee -a "$qt_build.log" | awk -v start="$SECONDS" '
        match($0, /^\[[0-9]+\/[0-9]+\]/) {
            split(substr($0, 2, RLENGTH - 2), n, "/")
            if (n[1] == n[2] || n[1] - shown >= n[2] / 20) {
                shown = n[1]
                printf "  Qt: step %d of %d\n", n[1], n[2]
                fflush()
            }
        }' || status=$?
    [ "$status" -eq 0 ] ||
        { tail -n 40 "$qt_build.log" >&2; echo "Qt's build failed; its log: $qt_build.log" >&2; exit 1; }
    rm -rf "$qt_prefix"
    cmake --install "$qt_build" >>"$qt_build.log"
    printf '%s\n' "$qt_deb_version" "${qt_options[@]}" >"$qt_prefix/talvex-qt-options.txt"
    rm -rf "$qt_build" "$qt_build.log"
}

start=$SECONDS
if [ "$mode" = fetch ]; then
    unpack_qt_source
    configure_qt
    echo "Qt $qt_deb_version's source unpacked and configured for Windows in $cache ($((SECONDS - start)) s)"
    exit 0
fi
if [ ! -f "$qt_prefix/talvex-qt-options.txt" ]; then
    echo "Building the static Qt $qt_deb_version for Windows, once (about 20 minutes on 2 cores), into $qt_prefix"
    unpack_qt_source
    configure_qt
    build_qt
fi
echo "Static Qt: $qt_prefix ($((SECONDS - start)) s)"
[ "$mode" = qt ] && exit 0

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
