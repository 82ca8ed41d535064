#!/usr/bin/env bash
# Finding one's way in the real window: the card of a hovered palette entry
# says what "Water" reacts with; Ctrl+F, "lava", Enter selects Lava, which
# then pours; F1 shows the help and Esc closes it (H too); zooming out stops
# where the canvas fits the window, and Home brings a zoomed view back.
source "$(dirname "$0")/controls_common.sh"
start_app

WATER='#2E7BE1'
AREA_BG='#111317'          # the simulation area; the letterbox bars are darker

# --- The element card ------------------------------------------------------------
move 454 704               # "Water", the first entry
card=""
for attempt in 1 2 3; do
    s="$(shot card$attempt)"
    card="$(read_text "$s" 700x360+110+262)"
    echo "$card" | grep -q "Reacts with" && break
    sleep 0.3
done
echo "card: $card"
echo "$card" | grep -q "Reacts with" || fail "no \"Reacts with\" on the card of Water"
echo "$card" | grep -q "Salt" || fail "the card of Water does not name Salt"
move 640 300
sleep 0.3
[ -z "$(read_text "$(shot no_card)" 700x360+110+262 | grep "Reacts with" || true)" ] || fail "the card stays away from the palette"

# --- Search ----------------------------------------------------------------------
move 60 18; move 113 83; click_at 299 114; move 640 300   # zero gravity: what is poured stays
xdotool key ctrl+f
sleep 0.3
xdotool type --delay 80 "lava"
sleep 0.3
field="$(read_text "$(shot search)" 640x56+320+628)"
echo "search field: $field"
echo "$field" | grep -qi "Search: lava" || fail "the search field does not read \"Search: lava\": $field"
xdotool key Return
sleep 0.3
drag_row 1 600 680 300
hud=""
for attempt in 1 2 3; do
    hud="$(read_text "$(shot poured$attempt)" 330x170+950+40)"
    echo "$hud" | grep -q "Brush: Lava" && break
    sleep 0.3
done
echo "HUD: $hud"
echo "$hud" | grep -q "Brush: Lava" || fail "HUD does not read Brush: Lava after the search"
count="$(hud_particles "$(shot poured_count)")"
[ -n "$count" ] && [ "$count" -gt 10 ] || fail "Lava was not poured (${count:-?} particles)"

# --- Help --------------------------------------------------------------------------
HELP='560x60+220+50'
xdotool key F1
sleep 0.4
help="$(read_text "$(shot help)" "$HELP")"
echo "help: $help"
echo "$help" | grep -q "Keys and mouse" || fail "F1 shows no help"
keys="$(read_text "$(shot help_rows)" 840x620+220+50)"
echo "$keys" | grep -q "Search the palette" && echo "$keys" | grep -q "Undo" || fail "the help does not list the search and undo keys"
xdotool key Escape
sleep 0.4
[ -z "$(read_text "$(shot help_closed)" "$HELP" | grep "Keys and mouse" || true)" ] || fail "Esc did not close the help"
xdotool key h
sleep 0.4
read_text "$(shot help_h)" "$HELP" | grep -q "Keys and mouse" || fail "H shows no help"
xdotool key h
sleep 0.4

# --- Zoom floor and Home -------------------------------------------------------------
xdotool key ctrl+f; xdotool type --delay 60 "water"; xdotool key Return
drag_row 1 600 680 300
xdotool key space            # paused: the water holds still
sleep 0.3
before="$(count_colour "$(shot before_zoom)" 300x160+490+220 "$WATER")"
for _ in $(seq 1 8); do xdotool click --window "$WID" 5; sleep 0.05; done   # zoom out
sleep 0.4
s="$(shot zoomed_out)"
edge="$(count_colour "$s" 20x200+2+250 "$AREA_BG" 1%)"
echo "water pixels: $before; area pixels at the left edge after zooming out: $edge of 4000"
[ "$before" -gt 200 ] || fail "no water poured before zooming"
[ "$edge" -gt 3800 ] || fail "zooming out went past the whole canvas (the edge shows the window background)"
move 900 500
for _ in $(seq 1 8); do xdotool click --window "$WID" 4; sleep 0.05; done   # zoom in about another point
sleep 0.4
zoomed="$(count_colour "$(shot zoomed_in)" 300x160+490+220 "$WATER")"
xdotool key Home
sleep 0.4
home="$(count_colour "$(shot home)" 300x160+490+220 "$WATER")"
echo "water pixels: before $before, zoomed in $zoomed, after Home $home"
[ "$zoomed" -lt $((before / 2)) ] || [ "$zoomed" -gt $((before * 2)) ] || fail "zooming in did not change the view"
[ "$home" -gt $((before * 8 / 10)) ] && [ "$home" -lt $((before * 12 / 10)) ] || fail "Home did not bring the whole canvas back"
echo "find your way: ok"
