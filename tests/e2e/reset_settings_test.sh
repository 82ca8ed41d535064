#!/usr/bin/env bash
# A preset says what it changed; "Reset Settings" (the last item of the
# Settings menu) gives every start-up setting back, "Ambient Temp: Ambient
# (22 C)" among them, and Ctrl+Z undoes it as one action.
source "$(dirname "$0")/controls_common.sh"
start_app
SETTLE=0.4
NOTICE='1280x40+0+574'
AMBIENT_ITEM='202x30+12+272'   # item 7, "Ambient Temp: ..."

ambient_item() {
    move 60 18; move 113 100           # the bar open, no submenu in the way of item 7
    read_text "$(shot "$1")" "$AMBIENT_ITEM"
}

move 308 18; click_at 341 46           # "Presets" -> "Particle Gravity Sim"
sleep 0.3
toast="$(read_text "$(shot preset)" "$NOTICE")"
echo "after the preset: $toast"
echo "$toast" | grep -q "Ambient: -100 C" || fail "the preset does not say it set the ambient temperature"
echo "$toast" | grep -q "Canvas: 8K" || fail "the preset does not say it set the canvas"
echo "$toast" | grep -q "Z undoes" || fail "the preset's notice does not say how to undo it"
item="$(ambient_item preset_menu)"
echo "ambient item: $item"
echo "$item" | grep -q "Ambient Temp: -100 C" || fail "the preset did not set -100 C: $item"

click_at 113 457                       # "Reset Settings"
move 640 300
toast="$(read_text "$(shot reset)" "$NOTICE")"
echo "after the reset: $toast"
echo "$toast" | grep -q "Canvas: 720p" || fail "the reset does not say it set the canvas back"
item="$(ambient_item reset_menu)"
echo "ambient item: $item"
echo "$item" | grep -q "Ambient Temp: Ambient (22 C)" || fail "Reset Settings did not give 22 C back: $item"
move 640 300

xdotool key ctrl+z
sleep 0.4
item="$(ambient_item undone_menu)"
echo "after Ctrl+Z: $item"
echo "$item" | grep -q "Ambient Temp: -100 C" || fail "Ctrl+Z did not undo Reset Settings in one step: $item"
echo "reset settings: ok"
