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

# At 64K in a 720-pixel window the interface is drawn at 1/6 size, too small
# to read; back on the 720p canvas the HUD is legible again and the particles
# are kept. The tiny menus are still there: "Settings" (10, 3), item
# "Canvas Resolution" (18, 8), entry "720p" (48, 18).
SETTLE=0.6
move 10 3; move 18 8; click_at 48 18; move 640 300
# Zoomed out as far as it goes, the planet shrinks to the middle of the view
# and leaves the HUD on a plain background.
# Slow software rendering may need a few frames to catch up.
for attempt in 1 2 3 4 5; do
    for _ in $(seq 1 12); do xdotool click 5; sleep 0.1; done
    sleep 0.5
    s="$(shot "hud$attempt")"
    text="$(read_text "$s" 860x120+420+30)"
    echo "$text" | grep -Eq "Particles: ?10000 ?/ ?1000000" && break
done
echo "HUD: $text"
echo "$text" | grep -Eq "Particles: ?10000 ?/ ?1000000" || fail "HUD does not read Particles: 10000/1000000"
echo "preset: ok"
