#!/usr/bin/env bash
# Shared by the controls end-to-end tests: start the program, drive the mouse
# with xdotool in window pixels, take screenshots and read them back.
# The window opens at 1280 x 720, where one window pixel is one canvas unit.

set -euo pipefail

BIN="$1"
WORK="$(mktemp -d)"
# Saves and pictures of a test stay in its own folder, never the user's.
export GRAINCOVE_HOME="$WORK/home"
APP_PID=""
WID=""

finish() {
    if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
        kill "$APP_PID" 2>/dev/null || true
        wait "$APP_PID" 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap finish EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Starts the program with the given arguments (none for an empty scene).
start_app() {
    "$BIN" "$@" >"$WORK/app.log" 2>&1 &
    APP_PID=$!
    for _ in $(seq 1 100); do
        WID="$(xdotool search --onlyvisible --pid "$APP_PID" --name '^graincove$' 2>/dev/null | head -n 1 || true)"
        [ -n "$WID" ] && break
        kill -0 "$APP_PID" 2>/dev/null || fail "program exited: $(cat "$WORK/app.log")"
        sleep 0.1
    done
    [ -n "$WID" ] || fail "no graincove window"
    xdotool windowfocus --sync "$WID" 2>/dev/null || true
    sleep 1
}

# Ends the program started last, so that another can start.
stop_app() {
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=""
    WID=""
}

# Seconds to wait after each pointer event: hover reacts only to positions
# that some frame has seen, so slow frames need a longer pause.
SETTLE="${SETTLE:-0.15}"

# Pointer to (x, y) in window pixels.
move() {
    xdotool mousemove --window "$WID" "$1" "$2"
    sleep "$SETTLE"
}

# Press and release of a button (1 left, 3 right) at (x, y), a few frames apart.
click_at() {
    move "$1" "$2"
    xdotool mousedown "${3:-1}"
    sleep "$SETTLE"
    xdotool mouseup "${3:-1}"
    sleep "$SETTLE"
}

# Drags with a button held from (x1, y) to (x2, y) in small steps.
drag_row() {
    local button="$1" x1="$2" x2="$3" y="$4" step=8
    move "$x1" "$y"
    xdotool mousedown "$button"
    sleep 0.1
    if [ "$x2" -lt "$x1" ]; then step=-8; fi
    for x in $(seq "$x1" "$step" "$x2"); do
        xdotool mousemove --window "$WID" "$x" "$y"
        sleep 0.03
    done
    sleep 0.1
    xdotool mouseup "$button"
    sleep 0.1
}

# The first file matching a glob, once it is there (up to 4 s); nothing if
# it never comes.
wait_for_file() {
    local found=""
    for _ in $(seq 1 20); do
        found="$(compgen -G "$1" | head -n 1 || true)"
        [ -n "$found" ] && break
        sleep 0.2
    done
    echo "$found"
}

shot() {
    local file="$WORK/$1.png"
    import -window "$WID" "$file"
    if [ -n "${GRAINCOVE_SHOTS:-}" ]; then cp "$file" "$GRAINCOVE_SHOTS/$(basename "$0" .sh)-$1.png"; fi
    echo "$file"
}

# Pixels of a colour (within a fuzz) inside a crop "WxH+X+Y" of a screenshot.
count_colour() {
    local file="$1" crop="$2" colour="$3" fuzz="${4:-12%}"
    convert "$file" -crop "$crop" +repage -alpha off -fuzz "$fuzz" -fill white -opaque "$colour" \
        -fill black +opaque white -format '%[fx:round(mean*w*h)]' info:
}

# Text in a crop, white-on-dark turned dark-on-white and enlarged for OCR.
read_text() {
    local file="$1" crop="$2"
    convert "$file" -crop "$crop" +repage -alpha off -colorspace gray -negate -resize 400% \
        -threshold 55% "$WORK/ocr.png"
    tesseract "$WORK/ocr.png" - --psm 6 2>/dev/null | tr '\n' ' '
}

# The count of the HUD's "Particles: N/1000000" in a screenshot, or nothing;
# OCR may read a zero as the letter O.
hud_particles() {
    read_text "$1" 860x120+420+30 | tr O 0 | grep -oE 'Particles: *[0-9]+ */ *1000000' | grep -oE '[0-9]+' |
        head -n 1 || true
}
