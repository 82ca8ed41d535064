#!/usr/bin/env bash
# The interface keeps its on-screen size on every canvas: on the 16K, 32K
# and 64K canvases the top strip, the menus, the HUD and the pause overlay
# are as large and as readable in the 1280 x 720 window as on the 720p
# canvas, the menus are hit at the same window positions, and after
# "Presets" -> "Primitive Planet" the HUD reads "Particles: 10000/1000000".
source "$(dirname "$0")/controls_common.sh"
start_app
SETTLE=0.4

# Paused, so that decay and reactions cannot change the count before it is read.
xdotool key space

# Window positions of the menus at their 720p size (one window pixel is one
# canvas unit there): "Settings", item 0 "Canvas Resolution", its entries.
choose_canvas() {
    local entry="$1"
    move 60 18
    move 113 49
    click_at 289 $((50 + 30 * entry))
    move 640 400
}

# Whether the top strip, the HUD (count $2) and the pause overlay of a new
# screenshot named $1 read as they should; what is wrong in $problem.
readable() {
    local name="$1" particles="$2"
    s="$(shot "$name")"
    strip="$(read_text "$s" 400x36+0+0)"
    # OCR sometimes reads a zero of the count as the letter O.
    hud="$(read_text "$s" 330x150+950+40 | tr O 0)"
    paused="$(read_text "$s" 300x50+490+35)"
    problem=""
    for word in Settings Clear Presets; do
        echo "$strip" | grep -q "$word" || problem="the top strip does not read \"$word\": $strip"
    done
    echo "$hud" | grep -Eq "Particles: ?$particles ?/ ?1000000" || problem="HUD does not read Particles: $particles/1000000"
    echo "$hud" | grep -q "Render: Normal" || problem="HUD does not read Render: Normal"
    echo "$paused" | grep -q "PAUSED" || problem="the pause overlay does not read PAUSED"
    [ -z "$problem" ]
}

# Waits until they do: slow software rendering may need frames to catch up.
check_readable() {
    local name="$1"
    poll readable "$@" || true
    echo "$name top strip: $strip"
    echo "$name HUD: $hud"
    echo "$name pause overlay: $paused"
    [ -z "$problem" ] || fail "$name: $problem"
}

check_readable canvas720 0
for entry in 7 8 9; do  # "16K", "32K", "64K"
    choose_canvas "$entry"
    check_readable "canvas$entry" 0
done

# The settings menu opens at its usual place and size on the 64K canvas.
move 60 18
move 113 49
menu_open() {
    s="$(shot menu64k)"
    item="$(read_text "$s" 202x30+12+34)"
    entry="$(read_text "$s" 142x26+218+277)"
    echo "$item" | grep -q "Canvas Resolution" && echo "$entry" | grep -q "32K"
}
poll menu_open || true
echo "64K menu item: $item; entry 8: $entry"
echo "$item" | grep -q "Canvas Resolution" || fail "the first settings item does not read \"Canvas Resolution\": $item"
echo "$entry" | grep -q "32K" || fail "the canvas submenu entry 8 does not read \"32K\": $entry"
move 640 400

# "Presets" -> "Primitive Planet": its scene is built on the 64K canvas.
move 308 18
click_at 341 136
move 640 400
check_readable planet 10000

# And the way back: "Canvas Resolution" -> "720p" at the same place.
choose_canvas 2
check_readable back720 10000
echo "ui scale: ok"
