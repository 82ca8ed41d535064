#!/usr/bin/env bash
# "Presets" -> "Primitive Planet" builds 10,000 particles on the 64K canvas.
source "$(dirname "$0")/controls_common.sh"
start_app

# Paused, so that decay and reactions cannot change the count before it is read.
xdotool key space
move 308 18                # "Presets" button opens the list
click_at 341 136           # entry 3 "Primitive Planet"
sleep 0.5
s="$(shot planet)"
# The view frames the planet: non-background pixels around the centre.
centre="$(count_colour "$s" 200x200+540+210 '#111317' 4%)"
echo "background pixels in the centre square: $centre of 40000"
[ "$centre" -lt 39000 ] || fail "no planet in the centre of the view"

# The HUD keeps its size on the 64K canvas and reads the count at once.
text="$(read_text "$s" 330x150+950+40 | tr O 0)"  # a zero read as the letter O
echo "HUD: $text"
echo "$text" | grep -Eq "Particles: ?10000 ?/ ?1000000" || fail "HUD does not read Particles: 10000/1000000"

# Back on the 720p canvas, through menus at their usual place, the particles
# are kept: "Settings", item "Canvas Resolution", entry "720p".
SETTLE=0.4
move 60 18; move 113 49; click_at 289 110; move 640 300
# Slow software rendering may need a few frames to catch up.
for attempt in 1 2 3; do
    sleep 0.5
    s="$(shot "hud$attempt")"
    text="$(read_text "$s" 330x150+950+40 | tr O 0)"  # a zero read as the letter O
    echo "$text" | grep -Eq "Particles: ?10000 ?/ ?1000000" && break
done
echo "HUD at 720p: $text"
echo "$text" | grep -Eq "Particles: ?10000 ?/ ?1000000" || fail "HUD does not read Particles: 10000/1000000 at 720p"
echo "preset: ok"
