#!/usr/bin/env bash
# Builds the program and the bare Qt baseline in release mode into build-bench/ and measures both under
# Xvfb. Options go to bench/bench.py, e.g. `bench/run.sh --minutes 1` for a quick run. With --windows first,
# the Windows builds under Wine instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test  # Xvfb, openbox and the X tools that the measurements use
out=build-bench
if [ "${1:-}" = --windows ]; then
    # talvex.exe and the bare window, both with the static Qt that scripts/build-windows.sh built, named
    # by the toolchain file its build folder was configured with.
    shift
    scripts/build-windows.sh build-windows
    toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' build-windows/CMakeCache.txt)
    cmake -S bench -B "$out/windows" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
    cmake --build "$out/windows" -j2
    exec python3 bench/bench.py --windows --exe build-windows/talvex.exe --baseline "$out/windows/bare_window.exe" \
        --out "$out/bench-windows-results.md" "$@"
fi
cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release -DTALVEX_BUILD_TESTS=OFF -DTALVEX_BUILD_TOOLS=OFF >/dev/null
cmake --build "$out" -j2 --target talvex
cmake -S bench -B "$out/baseline" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out/baseline" -j2
exec python3 bench/bench.py --exe "$out/talvex" --baseline "$out/baseline/bare_window" \
    --out "$out/bench-results.md" "$@"
