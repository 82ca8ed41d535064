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

# The program sets its icons after the window appears.
icons=""
has_icons() {
  icons=$(xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ' || true)
  [ "$icons" = "Icon (16 x 16) Icon (32 x 32) Icon (64 x 64) " ]
}
poll has_icons || fail "window icons after ${WAIT_LIMIT} s: '$icons'"

# Pixel (x, y) of the window in the last screenshot, as "r,g,b".
pixel() {
  convert "$work/shot.png" -format "%[fx:int(255*p{$(($1 + wx)),$(($2 + wy))}.r+0.5)],%[fx:int(255*p{$(($1 + wx)),$(($2 + wy))}.g+0.5)],%[fx:int(255*p{$(($1 + wx)),$(($2 + wy))}.b+0.5)]" info:
}

# A screenshot of the window at size $1 ("WxH") showing every colour that
# follows, each "label|x|y|r|g|b" (window pixels, within 2 per channel);
# otherwise false with the first difference in $problem.
problem=""
shows() {
  local size=$1 probe label x y r g b got
  shift
  kill -0 "$pid" 2>/dev/null || fail "the program died"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT
  if [ "${ww}x${wh}" != "$size" ]; then problem="window is $ww x $wh, expected $size"; return 1; fi
  import -window root "$work/shot.png"
  for probe in "$@"; do
    IFS='|' read -r label x y r g b <<<"$probe"
    got=$(pixel "$x" "$y")
    IFS=, read -r gr gg gb <<<"$got"
    if (( gr - r > 2 || r - gr > 2 || gg - g > 2 || g - gg > 2 || gb - b > 2 || b - gb > 2 )); then
      problem="$label at ($x, $y) is ($got), expected ($r,$g,$b)"
      return 1
    fi
  done
}

# Waits until the window shows what `shows` expects (frames at a new size
# may come late); keeps the last screenshot as $1.png under GRAINCOVE_SHOTS.
expect_view() {  # name size probe...
  local name=$1
  shift
  local status=0
  poll shows "$@" || status=$?
  if [ -n "${GRAINCOVE_SHOTS:-}" ] && [ -f "$work/shot.png" ]; then cp "$work/shot.png" "$GRAINCOVE_SHOTS/$name.png"; fi
  [ "$status" = 0 ] || fail "$name after ${WAIT_LIMIT} s: $problem"
}

# The 1280 x 720 canvas in 1280 x 720: canvas unit = pixel. A point clear of
# the 48-unit grid lines and the interface lies in the simulation area; the
# bottom panel strip at the left edge shows the clear colour.
expect_view initial 1280x720 \
  "simulation area|70|300|17|19|23" \
  "simulation area|1000|500|17|19|23" \
  "below the simulation area|3|628|13|15|18"

# Taller window: bars above and below (viewport 0, 120, 1280, 720).
xdotool windowsize "$window" 1280 960
expect_view tall 1280x960 \
  "top bar|640|60|13|15|18" \
  "bottom bar|640|900|13|15|18" \
  "simulation area|70|420|17|19|23"

# Wider window: bars left and right (viewport 160, 0, 1280, 720).
xdotool windowsize "$window" 1600 720
expect_view wide 1600x720 \
  "left bar|80|360|13|15|18" \
  "right bar|1520|360|13|15|18" \
  "simulation area|230|300|17|19|23"

# Smaller window of another aspect: the canvas scales (viewport 0, 137, 800, 450).
# Canvas (70, 300) at scale 0.625, and canvas (1275, 706) in the bottom panel.
xdotool windowsize "$window" 800 724
expect_view small 800x724 \
  "top bar|400|60|13|15|18" \
  "simulation area|44|325|17|19|23" \
  "right of the canvas bottom|797|580|13|15|18"

python3 "$here/close_window.py" "$window"
poll process_ended "$pid" || fail "the program did not exit within ${WAIT_LIMIT} s of its window being closed"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" = 0 ] || fail "the program exited with status $status"
echo "window test passed"
