#!/usr/bin/env bash
# Installs the Debian packages that building and running Talvex need; with --windows, also what the
# Windows build (scripts/build-windows.sh) needs; with --test, also the test kit that scripts/test.sh
# uses, Wine and the Windows build's packages among it. Idempotent.
set -euo pipefail

# Building and running: the compiler, CMake, Qt, xcb, the Chinese captions' font, and what `cpack -G DEB`
# uses. Qt's Wayland plugin only for a Wayland desktop without XWayland.
run_packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
    fonts-noto-cjk
    qt6-wayland
    dpkg-dev
)

# The Windows build: MinGW-w64 with its threads, ccache and Ninja for the static Qt, dpkg-dev to unpack
# Qt's source package, NSIS for the installer, osslsigncode to sign it.
windows_packages=(
    binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix ccache ninja-build dpkg-dev nsis osslsigncode
)

# The tests: GoogleTest, the end-to-end kit (Xvfb, window managers, xdotool, ImageMagick, sway), the
# sanitizer and fuzzing compiler, the package checks, Wine for the Windows program, and openssl for the
# signing test's throwaway certificate.
test_packages=(
    git python3 locales
    libgtest-dev
    xvfb xauth openbox xdotool x11-utils x11-apps x11-xserver-utils imagemagick mount
    fluxbox i3-wm
    sway xwayland grim foot
    clang clang-format libclang-rt-14-dev
    lintian appstream desktop-file-utils librsvg2-bin
    wine wine64 openssl
)

packages=("${run_packages[@]}")
case "${1:-}" in
    "") ;;
    --windows) packages+=("${windows_packages[@]}") ;;
    --test) packages+=("${windows_packages[@]}" "${test_packages[@]}") ;;
    *) echo "usage: $0 [--windows | --test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
