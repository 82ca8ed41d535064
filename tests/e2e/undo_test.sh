#!/usr/bin/env bash
# Ctrl+Z undoes a pour and "Clear"; Ctrl+Shift+Z and Ctrl+Y redo them.
source "$(dirname "$0")/controls_common.sh"
BIN="$(readlink -f "$BIN")"
cd "$WORK"
start_app

# The HUD's particle count once it reads $1 (tried a few times: a slow
# software renderer may be a frame or two behind).
expect_particles() {
    local want="$1" what="$2" got=""
    for attempt in 1 2 3 4 5; do
        sleep 0.3
        got="$(hud_particles "$(shot "$what$attempt")")"
        [ "$got" = "$want" ] && break
    done
    echo "$what: Particles: ${got:-?}/1000000"
    [ "$got" = "$want" ] || fail "$what: the HUD reads Particles: ${got:-?}/1000000, not $want/1000000"
}

# Pour "Water" (the first selection) with a left drag.
drag_row 1 500 700 300
sleep 0.3
poured="$(hud_particles "$(shot poured)")"
echo "poured: ${poured:-?} particles"
[ -n "$poured" ] && [ "$poured" -gt 50 ] || fail "pouring gave ${poured:-no count in the HUD}"

xdotool key ctrl+z
expect_particles 0 "undo of the pour"
xdotool key ctrl+shift+z
expect_particles "$poured" "redo with Ctrl+Shift+Z"

click_at 170 18            # "Clear"
move 640 300
expect_particles 0 "Clear"
xdotool key ctrl+z
expect_particles "$poured" "undo of Clear"
xdotool key ctrl+y
expect_particles 0 "redo with Ctrl+Y"
xdotool key ctrl+z; sleep 0.3; xdotool key ctrl+z
expect_particles 0 "two undos back to the start"
echo "undo: ok"
