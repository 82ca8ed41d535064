#!/usr/bin/env bash
# The "Scenes" panel: Ctrl+S with GRAINCOVE_HOME set writes the scene into
# its scenes folder; the panel lists it (name, particle count) and a click
# loads it, one undoable action; a file that does not load shows why;
# more scenes than fit are paged.
source "$(dirname "$0")/controls_common.sh"
BIN="$(readlink -f "$BIN")"
INFO="$(readlink -f "$2")"
SCENES="$GRAINCOVE_HOME/scenes"
start_app

drag_row 1 500 700 300     # "Water"
xdotool key space          # paused: the count holds still
sleep 0.3
poured="$(hud_particles "$(shot poured)")"
echo "poured: ${poured:-?}"
[ -n "$poured" ] && [ "$poured" -gt 50 ] || fail "no particles poured"
xdotool key ctrl+s
saved="$(wait_for_file "$SCENES/graincove-*.gcscene")"
[ -n "$saved" ] || fail "Ctrl+S wrote nothing in $SCENES"
"$INFO" "$saved" | grep -q "^particles: $poured\$" || fail "the saved file does not hold $poured particles"
name="$(basename "$saved")"

click_at 170 18            # "Clear"
click_at 446 18            # "Scenes"
move 1100 400
row=""
for attempt in 1 2 3; do
    sleep 0.3
    row="$(read_text "$(shot panel$attempt)" 400x86+540+72 | tr O 0)"
    echo "$row" | grep -q "$poured particles" && break
done
echo "first row: $row"
# OCR may misread letters of the name; its time of day is digits.
stamp="$(echo "$name" | grep -oE '[0-9]{6}\.gcscene' | cut -c1-6)"
echo "$row" | grep -q "$stamp.gcscene" || fail "the panel does not list $name"
echo "$row" | grep -q "$poured particles" || fail "the panel does not say $poured particles"

click_at 700 115           # the row
move 1100 400
loaded=""
for attempt in 1 2 3; do
    sleep 0.3
    loaded="$(hud_particles "$(shot loaded$attempt)")"
    [ "$loaded" = "$poured" ] && break
done
echo "loaded from the panel: ${loaded:-?}"
[ "$loaded" = "$poured" ] || fail "a click on the row did not load the scene"
xdotool key ctrl+z
sleep 0.4
[ "$(hud_particles "$(shot undone)")" = 0 ] || fail "Ctrl+Z did not undo the load"

# A damaged file and enough copies to need a second page (five rows fit).
printf 'not a scene' >"$SCENES/broken.gcscene"
for i in 1 2 3 4 5; do cp "$saved" "$SCENES/copy-$i.gcscene"; touch -d "-$i hours" "$SCENES/copy-$i.gcscene"; done
touch -d "-1 day" "$SCENES/broken.gcscene"
click_at 446 18
move 1100 400
sleep 0.4
footer="$(read_text "$(shot paged)" 200x30+576+584)"
echo "footer: $footer"
echo "$footer" | grep -q "Page 1 of 2" || fail "seven scenes are not paged: $footer"
xdotool key Next             # Page Down
sleep 0.4
s="$(shot page2)"
second="$(read_text "$s" 400x86+540+160)"   # its second row: the oldest file
echo "page 2, row 2: $second"
echo "$second" | grep -q "broken.gcscene" || fail "the second page does not hold the oldest file"
echo "$second" | grep -q "not a graincove scene" || fail "the damaged file does not say why it does not load"
xdotool key Escape
sleep 0.3
[ -z "$(read_text "$(shot closed)" 200x30+576+584 | grep Page || true)" ] || fail "Esc did not close the panel"
echo "scenes panel: ok"
