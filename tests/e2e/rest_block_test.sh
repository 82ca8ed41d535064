#!/usr/bin/env bash
# "Iron" poured for 2 s in mid-air lands as a block on the floor and then
# keeps its place: 20 s later it has not moved sideways by more than 2 pixels.
source "$(dirname "$0")/controls_common.sh"
start_app

HUD='330x170+950+40'
FIELD='640x56+320+628'       # the search field above the palette
LOWER='1280x240+0+380'       # the lower part of the simulation area
AREA_BG='#111317'

xdotool key ctrl+f
expect_text search_open "$FIELD" "Search:"
xdotool type --delay 80 "iron"
expect_text search "$FIELD" "Search: iron"
xdotool key Down Return     # "Iron Oxide" is found first, then "Iron"
expect_text chosen "$HUD" "Brush: [Il]ron \\("
echo "HUD: $text"

move 640 200
xdotool mousedown 1
sleep 2
xdotool mouseup 1
move 640 60                  # the brush ring stays out of the lower area

# The block's extent in the lower area as "width x-offset" (bounding box of
# everything that is not the background), from a new screenshot named $1.
block_box() {
    convert "$(shot "$1")" -crop "$LOWER" +repage -fuzz 6% -fill black -opaque "$AREA_BG" -trim \
        -format '%w %X' info: 2>/dev/null | tr -d '+'
}
# Whether the block lies in the lower area and two reads a moment apart agree.
landed() {
    first="$(block_box landing)"
    sleep 1
    box="$(block_box landed)"
    [ "${box%% *}" -gt 20 ] && [ "$box" = "$first" ]
}
# A fall of 400 units takes seconds of steps, more on a busy machine.
POLL_LIMIT=90 poll landed || fail "the block did not come to rest in the lower area (box '$box')"
read -r width left <<<"$box"
echo "landed: $width pixels wide from x $left"

sleep 20
read -r width_after left_after <<<"$(block_box later)"
echo "20 s later: $width_after pixels wide from x $left_after"
centre=$((2 * left + width))
centre_after=$((2 * left_after + width_after))
shift_twice=$((centre_after - centre))
[ "${shift_twice#-}" -le 4 ] || fail "the block moved $((shift_twice / 2)) pixels sideways in 20 s"
echo "rest block: ok"
