#!/usr/bin/env bash
# Starts the real program, finds its window, and checks what a user sees:
# the title, the icons, the simulation area and the clear colour around it,
# also after resizing to other aspects (letterbox bars on two sides). Then
# closes the window as a window manager would and expects a clean exit.
#
#   bash tests/e2e/window_test.sh path/to/graincove
set -euo pipefail

binary=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)

# Needs an X display; start a virtual one when there is none.
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX +render -noreset" bash "$0" "$@"
fi

work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  if [ -s "$work/stderr" ]; then echo "program stderr:" >&2; cat "$work/stderr" >&2; fi
  exit 1
}

# Keep the pointer off the window so no brush ring is drawn.
xdotool mousemove 5000 5000 2>/dev/null || true

"$binary" 2>"$work/stderr" &
pid=$!

window=""
for _ in $(seq 1 200); do
  window=$(xdotool search --pid "$pid" --name '^graincove$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the program exited before its window appeared"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled graincove"

title=$(xdotool getwindowname "$window")
[ "$title" = "graincove" ] || fail "window title is '$title'"

# The window is mapped (and found) before its icons are set: poll for them.
icons=""
for _ in $(seq 1 30); do
  icons=$(xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ' || true)
  [ -n "$icons" ] && break
  sleep 0.1
done
[ "$icons" = "Icon (16 x 16) Icon (32 x 32) Icon (64 x 64) " ] || fail "window icons: '$icons'"

# Pixel (x, y) of the window in the last screenshot, as "r,g,b".
pixel() {
  convert "$work/shot.png" -format "%[fx:int(255*p{$(($1 + wx)),$(($2 + wy))}.r+0.5)],%[fx:int(255*p{$(($1 + wx)),$(($2 + wy))}.g+0.5)],%[fx:int(255*p{$(($1 + wx)),$(($2 + wy))}.b+0.5)]" info:
}

expect_colour() {  # name x y r g b
  local got
  got=$(pixel "$2" "$3")
  IFS=, read -r r g b <<<"$got"
  if (( ${r#-} - $4 > 2 || $4 - r > 2 || g - $5 > 2 || $5 - g > 2 || b - $6 > 2 || $6 - b > 2 )); then
    fail "$1 at ($2, $3) is ($got), expected ($4,$5,$6)"
  fi
}

screenshot() {  # name
  sleep 0.7  # a few frames at the new size
  kill -0 "$pid" 2>/dev/null || fail "the program died"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT
  import -window root "$work/shot.png"
  if [ -n "${GRAINCOVE_SHOTS:-}" ]; then cp "$work/shot.png" "$GRAINCOVE_SHOTS/$1.png"; fi
}

resize() {  # w h
  xdotool windowsize "$window" "$1" "$2"
  for _ in $(seq 1 50); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ] && return 0
    sleep 0.1
  done
  fail "window did not resize to $1 x $2"
}

# The 1280 x 720 canvas in 1280 x 720: canvas unit = pixel. A point clear of
# the 48-unit grid lines and the interface lies in the simulation area; the
# bottom panel strip at the left edge shows the clear colour.
# On a busy machine the first frames take a while: wait until one is drawn.
for _ in $(seq 1 20); do
  screenshot initial
  [ "$(pixel 70 300)" != "0,0,0" ] && break
done
[ "$ww" = 1280 ] && [ "$wh" = 720 ] || fail "window is $ww x $wh, expected 1280 x 720"
expect_colour "simulation area" 70 300 17 19 23
expect_colour "simulation area" 1000 500 17 19 23
expect_colour "below the simulation area" 3 628 13 15 18

# Taller window: bars above and below (viewport 0, 120, 1280, 720).
resize 1280 960
screenshot tall
expect_colour "top bar" 640 60 13 15 18
expect_colour "bottom bar" 640 900 13 15 18
expect_colour "simulation area" 70 420 17 19 23

# Wider window: bars left and right (viewport 160, 0, 1280, 720).
resize 1600 720
screenshot wide
expect_colour "left bar" 80 360 13 15 18
expect_colour "right bar" 1520 360 13 15 18
expect_colour "simulation area" 230 300 17 19 23

# Smaller window of another aspect: the canvas scales (viewport 0, 137, 800, 450).
resize 800 724
screenshot small
expect_colour "top bar" 400 60 13 15 18
expect_colour "simulation area" 44 325 17 19 23  # canvas (70, 300) at scale 0.625
expect_colour "right of the canvas bottom" 797 580 13 15 18  # canvas (1275, 706): bottom panel

python3 "$here/close_window.py" "$window"
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not exit after its window was closed"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || fail "the program exited with status $status"
echo "window test passed"
