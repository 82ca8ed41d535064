#!/usr/bin/env bash
# While paused the brush still pours, nothing steps by itself, and each F
# runs exactly one step: the saved particles are one step older per F.
source "$(dirname "$0")/controls_common.sh"
BIN="$(readlink -f "$BIN")"
INFO="$(readlink -f "$2")"
mkdir -p "$GRAINCOVE_HOME/scenes"
cd "$GRAINCOVE_HOME/scenes"   # the saves land here
start_app

saves() { ls graincove-*.gcscene 2>/dev/null | wc -l; }
more_saves_than() { [ "$(saves)" -gt "$1" ]; }

# Saves with Ctrl+S and prints the ages line of the new file. Names have
# one-second resolution, so each save waits for the next second.
save_ages() {
    sleep 1.1
    local before
    before=$(saves)
    xdotool key ctrl+s
    poll more_saves_than "$before" || fail "Ctrl+S wrote no new file"
    local file
    file="$(ls -t graincove-*.gcscene | head -n 1)"
    "$INFO" "$file" >"$WORK/info.txt" || fail "$file is refused: $(cat "$WORK/info.txt")"
    grep -E '^(particles|ages):' "$WORK/info.txt" | tr '\n' ' '
}

xdotool key space          # pause first, then pour
expect_text paused 860x120+420+30 PAUSED
drag_row 1 500 700 300     # "Water"
expect_text poured 860x120+420+30 PAUSED

first="$(save_ages)"
echo "poured while paused: $first"
echo "$first" | grep -qE 'particles: [1-9][0-9]+ ages: 0\.\.0' || fail "pouring while paused: $first"
particles="$(echo "$first" | grep -oE 'particles: [0-9]+')"

xdotool key f
after_one="$(save_ages)"
echo "after F: $after_one"
[ "$after_one" = "$particles ages: 1..1 " ] || fail "one F: $after_one"

idle="$(save_ages)"
echo "a second later: $idle"
[ "$idle" = "$particles ages: 1..1 " ] || fail "paused, the scene stepped by itself: $idle"

# One F at a time: presses within one frame would count as one.
for steps in 2 3 4; do
    xdotool key f
    after="$(save_ages)"
    echo "after F number $steps: $after"
    [ "$after" = "$particles ages: $steps..$steps " ] || fail "F number $steps: $after"
done
echo "step once: ok"
