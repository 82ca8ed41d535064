#!/usr/bin/env bash
# Ctrl+Z undoes a pour and "Clear"; Ctrl+Shift+Z and Ctrl+Y redo them.
source "$(dirname "$0")/controls_common.sh"
BIN="$(readlink -f "$BIN")"
cd "$WORK"
start_app

# Pour "Water" (the first selection) with a left drag.
drag_row 1 500 700 300
settle_particles poured
poured="$count"
echo "poured: $poured particles"
[ "$poured" -gt 50 ] || fail "pouring gave $poured particles"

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
# Two more undos, one at a time (two presses in one frame count as one).
xdotool key ctrl+z
expect_particles "$poured" "undo of the redone Clear"
xdotool key ctrl+z
expect_particles 0 "undo of the redone pour, back to the start"
echo "undo: ok"
