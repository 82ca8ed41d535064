#!/usr/bin/env bash
# The left button held still for 3 s with "Water" and the default brush
# (radius 26): a stream that runs down to the floor, not a packed disc that
# bursts into a ring filling the box when the button is released.
source "$(dirname "$0")/controls_common.sh"
start_app

WATER='#2E7BE1'
UPPER='1280x90+0+190'      # the upper part of the simulation area, below the panels
FLOOR='1280x80+0+540'      # the bottom of the simulation area

move 640 300
xdotool mousedown 1
sleep 3
xdotool mouseup 1
settle_particles released
echo "particles after holding the brush still for 3 s: $count"
# Packed, it was more than 3000; a stream gives a few hundred.
[ "$count" -lt 1000 ] || fail "the brush packed $count particles"

# Whether the water lies on the floor; both areas counted in one screenshot.
landed() {
    s="$(shot settled)"
    upper="$(count_colour "$s" "$UPPER" "$WATER")"
    floor="$(count_colour "$s" "$FLOOR" "$WATER")"
    [ "$floor" -gt 2000 ]
}
move 640 400   # off the stream, so that the cursor ring hides nothing
sleep 4
poll landed || true
echo "water pixels 4 s or more after release: upper area $upper, floor $floor"
[ "$floor" -gt 2000 ] || fail "the water did not reach the floor ($floor pixels)"
[ "$upper" -lt 200 ] || fail "water was thrown up into the box ($upper pixels in the upper area)"
echo "pour: ok"
