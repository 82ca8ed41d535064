#!/usr/bin/env bash
# Shared by the controls end-to-end tests: start the program, drive the mouse
# with xdotool in window pixels, take screenshots and read them back.
# The window opens at 1280 x 720, where one window pixel is one canvas unit.

set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/poll.sh"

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
    poll window_appeared || fail "no graincove window after ${WAIT_LIMIT} s"
    xdotool windowfocus --sync "$WID" 2>/dev/null || true
    sleep 1
}

window_appeared() {
    WID="$(xdotool search --onlyvisible --pid "$APP_PID" --name '^graincove$' 2>/dev/null | head -n 1 || true)"
    kill -0 "$APP_PID" 2>/dev/null || fail "program exited: $(cat "$WORK/app.log")"
    [ -n "$WID" ]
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

# The first file matching a glob, once it is there (within WAIT_LIMIT);
# nothing if it never comes.
wait_for_file() {
    poll file_exists "$1" || return 0
    compgen -G "$1" | head -n 1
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

# The readers below take screenshots until the window shows what is
# expected (the program may be frames behind an action), WAIT_LIMIT seconds
# at most; each leaves the last screenshot in $s and what it read in $text
# or $count.
s=""
text=""
count=""

# Whether the text in crop $2 of a new screenshot named $1 matches the
# extended regular expression $3.
text_reads() {
    s="$(shot "$1")"
    text="$(read_text "$s" "$2")"
    echo "$text" | grep -Eq -- "$3"
}

# Waits until crop $2 reads $3 (an extended regular expression).
expect_text() {
    local name="$1" crop="$2" pattern="$3"
    poll text_reads "$name" "$crop" "$pattern" || fail "$name: after ${WAIT_LIMIT} s the text reads '$text', not /$pattern/"
}

# Whether a new screenshot named $1 has pixels of colour $3 in crop $2 in a
# number that passes the test "$4 $5" (-gt N, -lt N, -le N).
colour_count_is() {
    s="$(shot "$1")"
    count="$(count_colour "$s" "$2" "$3" "${6:-12%}")"
    [ "$count" "$4" "$5" ]
}

# Whether the HUD of a new screenshot named $1 reads Particles: $2.
hud_reads() {
    s="$(shot "$1")"
    count="$(hud_particles "$s")"
    [ "$count" = "$2" ]
}

# Waits until the HUD reads Particles: $1/1000000.
expect_particles() {
    local want="$1" what="$2"
    poll hud_reads "$what" "$want" || fail "$what: after ${WAIT_LIMIT} s the HUD reads Particles: ${count:-?}/1000000, not $want/1000000"
    echo "$what: Particles: $count/1000000"
}

# Whether two HUD reads, a moment apart, give the same count.
hud_steady() {
    local first
    first="$(hud_particles "$(shot "$1")")"
    sleep 0.3
    s="$(shot "$1")"
    count="$(hud_particles "$s")"
    [ -n "$count" ] && [ "$count" = "$first" ]
}

# The HUD's particle count once it holds still (the last frames of a stroke
# may still be on their way), in $count; fails when it never does.
settle_particles() {
    poll hud_steady "$1" || fail "$1: the HUD's particle count did not settle in ${WAIT_LIMIT} s (last read '${count:-}')"
}

# Whether a file matching the glob $1 exists in the working directory.
file_exists() { compgen -G "$1" >/dev/null; }
