#!/usr/bin/env bash
# Builds the simulation library and the program's logic with their tests
# under AddressSanitizer and UndefinedBehaviorSanitizer (asserts on) into
# build-sanitize/ and runs them (no window tests); then the clip encoder's
# tests under ThreadSanitizer in build-tsan/.
# Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DGRAINCOVE_SANITIZE=ON -DGRAINCOVE_BUILD_BENCH=OFF >/dev/null
cmake --build build-sanitize --target graincove_tests graincove_shell_tests graincove_clip_tests
cd build-sanitize
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --output-on-failure --timeout 900 -j2 "$@"

# The threaded code (the clip encoder's worker and queue) under
# ThreadSanitizer, in build-tsan/.
cd ..
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DGRAINCOVE_TSAN=ON -DGRAINCOVE_BUILD_APP=OFF -DGRAINCOVE_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan --target graincove_clip_tests
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" build-tsan/tests/graincove_clip_tests
