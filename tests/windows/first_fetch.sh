#!/usr/bin/env bash
# The first run of the Windows build, as a new machine makes it: an empty cache folder whose path holds
# a space, on a file system of its own where one can be mounted, no ccache folder, no apt lists, and
# the leftovers of an unpack that was cut short. Fetches and unpacks Qt's source and configures Qt
# (scripts/build-windows.sh --fetch-only), then checks what it left. The source files already
# downloaded are copied in first, so that apt checks and keeps them instead of downloading them again.
#   first_fetch.sh <project root> [warm cache, default ~/.cache/talvex]
set -euo pipefail
root=$1
warm=${2:-${TALVEX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/talvex}}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/talvex first run.XXXXXX")
mounted=0
cleanup() {
    [ "$mounted" = 1 ] && umount "$tmp/cache"
    rm -rf "$tmp"
}
trap cleanup EXIT

cache=$tmp/cache
mkdir -p "$cache"
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=2g talvex-first-run "$cache" 2>/dev/null; then
    mounted=1
fi
mkdir -p "$cache/downloads"
if compgen -G "$warm/downloads/qt6-base_*" >/dev/null; then
    cp "$warm"/downloads/qt6-base_* "$cache/downloads/"
fi
# What an unpack cut short leaves: a half-filled folder, and a source folder without its mark.
version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
mkdir -p "$cache/src/.unpacking/src" "$cache/src/qt6-base-${version%%+*}/src"

TALVEX_CACHE=$cache CCACHE_DIR="$tmp/ccache home/ccache" "$root/scripts/build-windows.sh" --fetch-only

fail() { echo "first run: $*" >&2; exit 1; }
src=$cache/src/qt6-base-${version%%+*}
[ -f "$src/.talvex-unpacked" ] || fail "no unpacked source in $src"
[ -f "$src/CMakeLists.txt" ] || fail "the source in $src has no CMakeLists.txt"
[ ! -e "$cache/src/.unpacking" ] || fail "the cut-short unpack was left behind"
compgen -G "$cache/build-qt-*/build.ninja" >/dev/null || fail "Qt's configure wrote no build.ninja"
echo "first run: fetched, unpacked and configured in an empty cache$([ "$mounted" = 1 ] && echo ' on a file system of its own')"
