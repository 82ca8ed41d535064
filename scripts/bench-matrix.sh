#!/usr/bin/env bash
# Builds graincove and runs the standard benchmark matrix twice: headless
# (graincove_sim_bench: the step alone, with allocation count) and in the
# window (graincove --bench-*: step, drawing and frame hand-over). Prints one
# table: milliseconds per frame and per step, each stage's milliseconds per
# step, peak resident memory, and allocations made during measured steps.
#
#   bash scripts/bench-matrix.sh
#
# Figures depend on the machine's load: run it when the machine is quiet.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${GRAINCOVE_MATRIX_BUILT:-}" ]; then
  bash scripts/build.sh >&2
  # The windowed runs need a display; one virtual server serves the whole matrix.
  GRAINCOVE_MATRIX_BUILT=1 exec bash scripts/with-display.sh bash "$0" "$@"
fi

sim_bench=build/graincove_sim_bench
program=build/graincove
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# scene | particles | flags (gravity, wrap, 64k) | measured frames | warm-up
matrix=(
  "mixed|10000||60|10"
  "mixed|100000||15|3"
  "mixed|1000000||3|1"
  "dense-iron|10000||60|10"
  "dense-iron|50000||20|5"
  "dense-water|10000||60|10"
  "mixed|10000|gravity|60|10"
  "mixed|100000|gravity|10|2"
  "mixed|100000|64k wrap|15|3"
)

header=(run scene particles frames ms/frame sim_ms prep reactions fields integrate contacts relax pressure structure
        post peak_MiB allocs)
row_format="%-8s %-26s %9s %6s %9s %9s %7s %9s %7s %9s %8s %7s %8s %9s %7s %8s %6s\n"
# shellcheck disable=SC2059
printf "$row_format" "${header[@]}"

for entry in "${matrix[@]}"; do
  IFS='|' read -r scene particles flags frames warmup <<<"$entry"

  # Headless: one tab-separated row (scene, particles, steps, ms/step, nine
  # stages, peak MiB, allocations).
  sim_args=(--scene="$scene" --particles="$particles" --steps="$frames" --warmup="$warmup" --row)
  window_args=(--bench-particles="$particles" --bench-frames="$frames" --bench-warmup="$warmup")
  case $scene in
    dense-iron) window_args+=(--bench-dense-iron) ;;
    dense-water) window_args+=(--bench-dense-water) ;;
  esac
  for flag in $flags; do
    sim_args+=(--"$flag")
    window_args+=(--bench-"$flag")
  done

  IFS=$'\t' read -r -a f < <("$sim_bench" "${sim_args[@]}")
  # shellcheck disable=SC2059
  printf "$row_format" headless "${f[0]}" "${f[1]}" "${f[2]}" - "${f[3]}" "${f[@]:4:9}" "${f[13]}" "${f[14]}"

  # Windowed: the program's two summary lines, peak memory from time(1).
  status=0
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -v -o "$work/time" "$program" "${window_args[@]}" >"$work/out" 2>"$work/err" || status=$?
    peak=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$work/time")
  else
    "$program" "${window_args[@]}" >"$work/out" 2>"$work/err" || status=$?
    peak=-
  fi
  if [ "$status" != 0 ] || [ "$(wc -l <"$work/out")" != 2 ]; then
    echo "windowed run failed (status $status): ${window_args[*]}" >&2
    cat "$work/err" >&2
    continue
  fi
  label=$(sed -n 's/^runtime bench: \(.*\) [0-9]* particles, .*/\1/p' "$work/out")
  for flag in $flags; do
    case $flag in
      wrap) label+=" + wrap" ;;
      64k) label+=" on 64K" ;;
    esac
  done
  read -r count ms sim < <(sed -n 's/^runtime bench: .* \([0-9]*\) particles, [0-9]* measured frames, \([0-9.]*\) ms\/frame (\([0-9.]*\) ms simulation).*/\1 \2 \3/p' "$work/out")
  read -r -a stages < <(sed -n '2s/[^0-9.]*\([0-9.]*\)/\1 /gp' "$work/out")
  # shellcheck disable=SC2059
  printf "$row_format" window "$label" "$count" "$frames" "$ms" "$sim" "${stages[@]:0:9}" "$peak" -
done
