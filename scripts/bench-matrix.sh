#!/usr/bin/env bash
# Builds graincove and runs the standard benchmark matrix twice: headless
# (graincove_sim_bench: the step alone, with allocation count) and in the
# window (graincove --bench-*: step, drawing and frame hand-over). Prints one
# table: milliseconds per frame and per step, each stage's milliseconds per
# step, peak resident memory, and allocations made during measured steps.
#
#   bash scripts/bench-matrix.sh
#
# Every case runs once per thread count of GRAINCOVE_MATRIX_THREADS (default
# "1 default": one thread, then one per hardware thread); the threads column
# names the count. GRAINCOVE_MATRIX_WINDOW=0 leaves out the windowed runs.
#
# Each run is stopped after GRAINCOVE_MATRIX_LIMIT seconds (default 90) and
# shown as timed out; the windowed run is skipped when the headless one
# timed out, as it can only take longer. Figures depend on the machine's
# load: run it when the machine is quiet.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${GRAINCOVE_MATRIX_BUILT:-}" ]; then
  bash scripts/build.sh >&2
  # The windowed runs need a display; one virtual server serves the whole matrix.
  GRAINCOVE_MATRIX_BUILT=1 exec bash scripts/with-display.sh bash "$0" "$@"
fi

sim_bench=build/graincove_sim_bench
program=build/graincove
limit=${GRAINCOVE_MATRIX_LIMIT:-90}
thread_counts=${GRAINCOVE_MATRIX_THREADS:-1 default}
window_runs=${GRAINCOVE_MATRIX_WINDOW:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# scene | particles | flags (gravity, wrap, 64k) | measured frames | warm-up
# "water-block" (a dam break in a box of four times the block's area) and
# "pour" (three brushes fill a box until the count is reached; the pouring
# is not timed) exist only headless.
# On the 720p canvas most of a large mixed scene starts clamped against the
# walls, piled in a few cells; the 64K canvas holds even 1,000,000 of it
# unclamped, so its two rows show how the cost grows with the count.
matrix=(
  "mixed|10000||30|5"
  "mixed|100000||10|2"
  "mixed|1000000||3|1"
  "dense-iron|10000||30|5"
  "dense-iron|50000||10|2"
  "dense-water|10000||60|10"
  "mixed|10000|gravity|30|5"
  "mixed|100000|gravity|1|1"
  "mixed|100000|64k wrap|10|2"
  "mixed|1000000|64k wrap|3|1"
  "water-block|10000||30|10"
  "water-block|100000||10|5"
  "pour|20000||30|10"
)

header=(run scene particles threads frames ms/frame sim_ms prep reactions fields integrate contacts relax pressure
        structure post peak_MiB allocs ns/pstep)
row_format="%-8s %-26s %9s %7s %6s %9s %9s %7s %9s %7s %9s %8s %7s %8s %9s %7s %8s %6s %8s\n"
# shellcheck disable=SC2059
printf "$row_format" "${header[@]}"

for entry in "${matrix[@]}"; do
for threads in $thread_counts; do
  IFS='|' read -r scene particles flags frames warmup <<<"$entry"
  if [ "$threads" = default ]; then
    threads=$(nproc)
  fi

  # Headless: one tab-separated row (scene, particles, steps, ms/step, nine
  # stages, peak MiB, allocations, ns per particle-step).
  sim_args=(--scene="$scene" --particles="$particles" --steps="$frames" --warmup="$warmup" --row --threads="$threads")
  window_args=(--bench-particles="$particles" --bench-frames="$frames" --bench-warmup="$warmup")
  case $scene in
    dense-iron) window_args+=(--bench-dense-iron) ;;
    dense-water) window_args+=(--bench-dense-water) ;;
  esac
  for flag in $flags; do
    sim_args+=(--"$flag")
    window_args+=(--bench-"$flag")
  done

  status=0
  timeout "$limit" "$sim_bench" "${sim_args[@]}" >"$work/row" || status=$?
  if [ "$status" = 124 ]; then
    echo "headless  ${scene} ${particles} ${flags}: timed out after ${limit} s; windowed run skipped"
    continue
  elif [ "$status" != 0 ]; then
    echo "headless run failed (status $status): ${sim_args[*]}" >&2
    continue
  fi
  IFS=$'\t' read -r -a f <"$work/row"
  # shellcheck disable=SC2059
  printf "$row_format" headless "${f[0]}" "${f[1]}" "$threads" "${f[2]}" - "${f[3]}" "${f[@]:4:9}" "${f[13]}" "${f[14]}" "${f[15]}"
  [ "$scene" = water-block ] || [ "$scene" = pour ] || [ "$window_runs" = 0 ] && continue

  # Windowed: the program's two summary lines, peak memory from time(1).
  status=0
  if [ -x /usr/bin/time ]; then
    # time(1) reports the largest waited-for descendant: the program.
    GRAINCOVE_THREADS=$threads /usr/bin/time -v -o "$work/time" timeout "$limit" "$program" "${window_args[@]}" \
      >"$work/out" 2>"$work/err" ||
      status=$?
    peak=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$work/time")
  else
    GRAINCOVE_THREADS=$threads timeout "$limit" "$program" "${window_args[@]}" >"$work/out" 2>"$work/err" || status=$?
    peak=-
  fi
  if [ "$status" = 124 ]; then
    echo "window    ${scene} ${particles} ${flags}: timed out after ${limit} s"
    continue
  elif [ "$status" != 0 ] || [ "$(wc -l <"$work/out")" != 2 ]; then
    echo "windowed run failed (status $status): ${window_args[*]}" >&2
    cat "$work/err" >&2
    continue
  fi
  label=$(sed -n 's/^runtime bench: \(.*\) [0-9]* particles, .*/\1/p' "$work/out")
  # Same suffixes, in the same order, as the headless label.
  [[ " $flags " == *" wrap "* ]] && label+=" + wrap"
  [[ " $flags " == *" 64k "* ]] && label+=" on 64K"
  read -r count ms sim < <(sed -n 's/^runtime bench: .* \([0-9]*\) particles, [0-9]* measured frames, \([0-9.]*\) ms\/frame (\([0-9.]*\) ms simulation).*/\1 \2 \3/p' "$work/out")
  read -r -a stages < <(sed -n '2s/[^0-9.]*\([0-9.]*\)/\1 /gp' "$work/out")
  # shellcheck disable=SC2059
  printf "$row_format" window "$label" "$count" "$threads" "$frames" "$ms" "$sim" "${stages[@]:0:9}" "$peak" - -
done
done
