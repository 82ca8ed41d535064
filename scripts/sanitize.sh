#!/usr/bin/env bash
# Builds the simulation library and the program's logic with their tests
# under AddressSanitizer and UndefinedBehaviorSanitizer (asserts on) into
# build-sanitize/ and runs them (no window tests); then the step's tests
# and a short soak under ThreadSanitizer (build-tsan/).
# Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DGRAINCOVE_SANITIZE=ON -DGRAINCOVE_BUILD_BENCH=OFF >/dev/null
cmake --build build-sanitize --target graincove_tests graincove_shell_tests
cd build-sanitize
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --output-on-failure --timeout 900 -j2 "$@"

# ThreadSanitizer: the step's tests (on 1, 2, 3 and 8 threads) and a short
# soak on three threads, in build-tsan/.
cd ..
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DGRAINCOVE_TSAN=ON -DGRAINCOVE_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan --target graincove_tests graincove_soak
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
build-tsan/tests/graincove_tests --gtest_brief=1 \
  --gtest_filter='Workers.*:KeyedDraws.*:Scenes/ThreadCount.*:Step*:Golden*:*Chemistry*:*Scenario*:Body*'
build-tsan/tools/graincove_soak --seeds=1..2 --steps=400 --budget=4000 --threads=3
