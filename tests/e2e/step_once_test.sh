#!/usr/bin/env bash
# While paused the brush still pours, nothing steps by itself, and each F
# runs exactly one step: the saved particles are one step older per F.
source "$(dirname "$0")/controls_common.sh"
BIN="$(readlink -f "$BIN")"
INFO="$(readlink -f "$2")"
mkdir -p "$GRAINCOVE_HOME/scenes"
cd "$GRAINCOVE_HOME/scenes"   # the saves land here
start_app

# Saves with Ctrl+S and prints the ages line of the new file. Names have
# one-second resolution, so each save waits for the next second.
save_ages() {
    sleep 1.1
    local before after
    before=$(ls graincove-*.gcscene 2>/dev/null | wc -l)
    xdotool key ctrl+s
    sleep 0.4
    after=$(ls graincove-*.gcscene 2>/dev/null | wc -l)
    [ "$after" -gt "$before" ] || fail "Ctrl+S wrote no new file"
    local file
    file="$(ls -t graincove-*.gcscene | head -n 1)"
    "$INFO" "$file" >"$WORK/info.txt" || fail "$file is refused: $(cat "$WORK/info.txt")"
    grep -E '^(particles|ages):' "$WORK/info.txt" | tr '\n' ' '
}

xdotool key space          # pause first, then pour
sleep 0.2
drag_row 1 500 700 300     # "Water"
s="$(shot poured)"
read_text "$s" 860x120+420+30 | grep -q PAUSED || fail "not paused"

first="$(save_ages)"
echo "poured while paused: $first"
echo "$first" | grep -qE 'particles: [1-9][0-9]+ ages: 0\.\.0' || fail "pouring while paused: $first"
count="$(echo "$first" | grep -oE 'particles: [0-9]+')"

xdotool key f
after_one="$(save_ages)"
echo "after F: $after_one"
[ "$after_one" = "$count ages: 1..1 " ] || fail "one F: $after_one"

idle="$(save_ages)"
echo "a second later: $idle"
[ "$idle" = "$count ages: 1..1 " ] || fail "paused, the scene stepped by itself: $idle"

for _ in 1 2 3; do xdotool key f; sleep 0.2; done
after_four="$(save_ages)"
echo "after three more: $after_four"
[ "$after_four" = "$count ages: 4..4 " ] || fail "three F: $after_four"
echo "step once: ok"
