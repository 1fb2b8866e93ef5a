#!/usr/bin/env bash
# Sets up, builds and runs every test: the format and layer checks, the unit, widget, end-to-end and
# Windows (Wine) tests, then the unit and widget tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and at last the libFuzzer targets of the rules, each for a bounded time.
# The format and layer checks are CTest tests (label lint), run once with the first ctest below.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test

# Tests and tools on explicitly: scripts/run.sh may have configured the same folder without them.
scripts/build.sh build -DTALVEX_BUILD_TESTS=ON -DTALVEX_BUILD_TOOLS=ON
# The Windows program, its installer and the static Qt they need (cached after the first run); the
# `windows` tests run it under Wine.
scripts/build-windows.sh
ctest --test-dir build --output-on-failure

scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DTALVEX_SANITIZE=ON -DTALVEX_BUILD_TOOLS=OFF
ASAN_OPTIONS=detect_stack_use_after_return=1:strict_init_order=1 \
    ctest --test-dir build-asan --output-on-failure -L 'unit|widgets'

scripts/build.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DTALVEX_FUZZ=ON
ctest --test-dir build-fuzz --output-on-failure -L fuzz
