#!/usr/bin/env bash
# Sets up, builds and runs every test. First the Linux program: the format and layer checks (CTest tests
# of the label lint), the unit, widget and end-to-end tests, then the unit and widget tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the libFuzzer targets of the rules, each for a
# bounded time. Then Windows: the first-run path of the Windows build against an empty cache, the
# Windows program and its installer (the static Qt they need is built once and cached), and the
# `windows` tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test

# Tests and tools on explicitly: scripts/run.sh may have configured the same folder without them.
scripts/build.sh build -DTALVEX_BUILD_TESTS=ON -DTALVEX_BUILD_TOOLS=ON
ctest --test-dir build --output-on-failure -LE windows

scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DTALVEX_SANITIZE=ON -DTALVEX_BUILD_TOOLS=OFF
ASAN_OPTIONS=detect_stack_use_after_return=1:strict_init_order=1 \
    ctest --test-dir build-asan --output-on-failure -L 'unit|widgets'

scripts/build.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DTALVEX_FUZZ=ON
ctest --test-dir build-fuzz --output-on-failure -L fuzz

scripts/build-windows.sh
ctest --test-dir build --output-on-failure -L windows
