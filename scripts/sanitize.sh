#!/usr/bin/env bash
# Builds the simulation library and the program's logic with their tests
# under AddressSanitizer and UndefinedBehaviorSanitizer (asserts on) into
# build-sanitize/ and runs them (no window tests); then the threaded code
# under ThreadSanitizer in build-tsan/: the clip encoder's tests, the step's
# tests on 1, 2, 3 and 8 threads and a short soak on three threads.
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

# The threaded code under ThreadSanitizer, in build-tsan/: the clip
# encoder's worker and queue; the step's pool, its coloured sweeps and
# keyed draws (tests on 1, 2, 3 and 8 threads, and a short soak); the two
# long pouring scenarios, minutes under ThreadSanitizer, run in the builds
# above.
cd ..
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DGRAINCOVE_TSAN=ON -DGRAINCOVE_BUILD_APP=OFF -DGRAINCOVE_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan --target graincove_clip_tests graincove_tests
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
build-tsan/tests/graincove_clip_tests
build-tsan/tests/graincove_tests --gtest_brief=1 \
  --gtest_filter='Workers.*:KeyedDraws.*:GridTest.BuildOnAPool*:GridTest.PutInCellOrder*:BondsTest.BondingOnAPool*:DensitySwap.GridPass*:Scenes/ThreadCount.*:ThreadSoak.*:Step*:Golden*:*Chemistry*:*Scenario*:Body*-StepBehaviour.PouredSand*:StepBehaviour.WaterSpreads*'
