#!/usr/bin/env bash
# Runs the real program in benchmark mode and checks what it prints: exactly
# the two summary lines in their number formats, the scene, particle and
# frame counts, figures that agree with each other, and exit status 0; once
# with options, once through the environment variables. Then closes the
# window during a long run and expects an exit without the summary.
#
#   bash tests/e2e/bench_test.sh path/to/graincove
set -euo pipefail

binary=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)

# Needs an X display; start a virtual one when there is none.
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX +render -noreset" bash "$0" "$@"
fi

source "$here/poll.sh"
work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for f in out err; do
    if [ -s "$work/$f" ]; then echo "program std$f:" >&2; cat "$work/$f" >&2; fi
  done
  exit 1
}

number2='[0-9]+\.[0-9]{2}'
stages_pattern="^stages ms/frame: prep ($number2), reactions ($number2), fields ($number2), integrate ($number2), contacts ($number2), relax ($number2), pressure ($number2), structure ($number2), post ($number2)\$"

# check NAME SCENE PARTICLES FRAMES -- runs the program with the environment
# and arguments that follow and checks its output.
check() {
  local name=$1 scene=$2 particles=$3 frames=$4
  shift 4
  local status=0
  env "$@" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = 0 ] || fail "$name: exit status $status"
  [ "$(wc -l <"$work/out")" = 2 ] || fail "$name: expected exactly two lines"

  local runtime stages
  runtime=$(sed -n 1p "$work/out")
  stages=$(sed -n 2p "$work/out")
  local runtime_pattern="^runtime bench: $scene $particles particles, $frames measured frames, ($number2) ms/frame \\(($number2) ms simulation\\), ([0-9]+\\.[0-9]) FPS\$"
  [[ $runtime =~ $runtime_pattern ]] || fail "$name: first line '$runtime'"
  local ms=${BASH_REMATCH[1]} sim=${BASH_REMATCH[2]} fps=${BASH_REMATCH[3]}
  [[ $stages =~ $stages_pattern ]] || fail "$name: second line '$stages'"
  local stage_sum
  stage_sum=$(printf '%s\n' "${BASH_REMATCH[@]:1}" | awk '{ s += $1 } END { print s }')

  # A frame holds its step; the step holds its stages (each figure rounded to
  # 0.005); FPS is the inverse of the frame time.
  awk -v ms="$ms" -v sim="$sim" -v fps="$fps" -v stages="$stage_sum" 'BEGIN {
    if (ms <= 0) { print "ms/frame is not positive"; exit 1 }
    if (sim > ms + 0.01) { print "simulation time exceeds the frame time"; exit 1 }
    if (stages > sim + 0.05) { print "stage times exceed the simulation time"; exit 1 }
    expected = 1000 / ms
    if (fps < expected * 0.99 - 0.06 || fps > expected * 1.01 + 0.06) { print "FPS is not 1000 / ms per frame"; exit 1 }
  }' || fail "$name: inconsistent figures: $runtime / $stages"
  echo "$name: ok ($runtime)"
}

check "options" "mixed" 200 5 -- \
  "$binary" --bench-particles=200 --bench-frames=5 --bench-warmup=1
check "environment" "dense water \\+ gravity" 150 3 -- \
  GRAINCOVE_BENCH_PARTICLES=150 GRAINCOVE_BENCH_FRAMES=3 "$binary" --bench-warmup=0 --bench-dense-water --bench-gravity

# Closing the window mid-run ends the program quietly.
"$binary" --bench-particles=200 --bench-frames=100000000 >"$work/out" 2>"$work/err" &
pid=$!
window=""
for _ in $(seq 1 200); do
  window=$(xdotool search --pid "$pid" --name '^graincove$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the long run exited before its window appeared"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled graincove"
sleep 0.5
python3 "$here/close_window.py" "$window"
poll process_ended "$pid" || fail "the benchmark did not end within ${WAIT_LIMIT} s of its window being closed"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || fail "closed run: exit status $status"
[ ! -s "$work/out" ] || fail "closed run printed a summary"
echo "closed run: ok"
echo "bench test passed"
