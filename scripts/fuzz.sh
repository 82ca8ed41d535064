#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for
# GRAINCOVE_FUZZ_SECONDS (default 30) from its seed corpus in fuzz/corpus/.
# New inputs go to a scratch directory, so the committed corpus stays as it
# is; a failing input is written to build-fuzz/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${GRAINCOVE_FUZZ_SECONDS:-30}"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DGRAINCOVE_FUZZ=ON -DGRAINCOVE_BUILD_TESTS=OFF -DGRAINCOVE_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target bench_config_fuzz particle_records_fuzz scene_file_fuzz
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for target in bench_config particle_records scene_file; do
  mkdir -p "$scratch/$target"
  echo "fuzzing $target for ${seconds} s"
  # -timeout: an input running longer than 20 s counts as a hang.
  status=0
  "build-fuzz/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/${target}-" "$scratch/$target" "fuzz/corpus/$target" >"$scratch/$target.log" 2>&1 ||
    status=$?
  grep -E "^(stat::number_of_executed_units|stat::new_units_added|Done)" "$scratch/$target.log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$scratch/$target.log" >&2
    echo "fuzzing $target failed (status $status); the input is in build-fuzz/${target}-*" >&2
    exit 1
  fi
done
