#!/usr/bin/env bash
# "Presets" -> "Primitive Planet" builds 10,000 particles on the 64K canvas.
source "$(dirname "$0")/controls_common.sh"
start_app

HUD='330x150+950+40'
COUNT='Particles: ?10000 ?/ ?1000000'

# Whether the HUD of screenshot $s reads the count (OCR may read a zero as
# the letter O).
hud_counts() {
    text="$(read_text "$s" "$HUD" | tr O 0)"
    echo "$text" | grep -Eq "$COUNT"
}
# Whether a new screenshot shows the planet in the centre of the view and
# the count in the HUD.
planet_shown() {
    s="$(shot planet)"
    centre="$(count_colour "$s" 200x200+540+210 '#111317' 4%)"
    hud_counts && [ "$centre" -lt 39000 ]
}

# Paused, so that decay and reactions cannot change the count before it is read.
xdotool key space
move 308 18                # "Presets" button opens the list
click_at 341 136           # entry 3 "Primitive Planet"
poll planet_shown || true
# The view frames the planet: non-background pixels around the centre.
echo "background pixels in the centre square: $centre of 40000"
[ "$centre" -lt 39000 ] || fail "no planet in the centre of the view"
# The HUD keeps its size on the 64K canvas and reads the count.
echo "HUD: $text"
echo "$text" | grep -Eq "$COUNT" || fail "HUD does not read Particles: 10000/1000000"

# Back on the 720p canvas, through menus at their usual place, the particles
# are kept: "Settings", item "Canvas Resolution", entry "720p".
SETTLE=0.4
move 60 18; move 113 49; click_at 289 110; move 640 300
shown_at_720p() {
    s="$(shot hud720)"
    hud_counts
}
poll shown_at_720p || true
echo "HUD at 720p: $text"
echo "$text" | grep -Eq "$COUNT" || fail "HUD does not read Particles: 10000/1000000 at 720p"
echo "preset: ok"
