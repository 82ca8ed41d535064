#!/usr/bin/env bash
# Choose "Granular" -> "Sediment" -> "Sand" in the palette (the HUD's brush
# row names it), pour it with a left drag, erase it with a right drag; a drag
# that starts on the palette paints nothing.
source "$(dirname "$0")/controls_common.sh"
start_app

SAND='#D6AE53'
AREA='1280x430+0+190'      # simulation area below the statistics panel and the HUD

# Zero gravity keeps the poured sand where it was poured.
move 60 18; move 113 83; click_at 299 114; move 640 300

click_at 482 640           # phase tab "Granular"
click_at 400 672           # category "Sediment"
click_at 454 704           # entry "Sand"
move 640 300
# The HUD says what the brush will place, below its other rows.
expect_text chosen 330x170+950+40 "Element: None.*Brush: Sand \(26\)"
echo "HUD: $text"
before="$(count_colour "$s" "$AREA" "$SAND")"
[ "$before" -lt 20 ] || fail "sand-coloured pixels before pouring ($before)"

drag_row 1 500 700 300
poll colour_count_is poured "$AREA" "$SAND" -gt 1500 || fail "pouring left only $count sand pixels"
poured="$count"
echo "sand pixels after pouring: $poured"

for y in 285 300 315; do drag_row 3 460 740 "$y"; done
poll colour_count_is erased "$AREA" "$SAND" -lt $((poured / 20)) || fail "erasing left $count of $poured sand pixels"
erased="$count"
echo "sand pixels after erasing: $erased"

# A press on the palette dragged over the canvas must not paint.
move 200 700
xdotool mousedown 1
for y in 680 640 600 550 500 450 400 350 300; do xdotool mousemove --window "$WID" 200 "$y"; sleep 0.05; done
for x in 240 300 360 420 480; do xdotool mousemove --window "$WID" "$x" 300; sleep 0.05; done
sleep 0.3
xdotool mouseup 1
s="$(shot palette_drag)"
after_drag="$(count_colour "$s" "$AREA" "$SAND")"
echo "sand pixels after a drag from the palette: $after_drag"
[ "$after_drag" -le $((erased + 20)) ] || fail "a drag from the palette painted ($after_drag)"
echo "palette paint: ok"
