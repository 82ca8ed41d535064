#!/usr/bin/env bash
# "Settings" -> "Gravity" -> "Zero Gravity": the submenu shows the new current
# value; "Physics Solver" -> "XLow": the item reads "Physics Solver: XLow".
source "$(dirname "$0")/controls_common.sh"
start_app

move 60 18                 # "Settings" button opens the bar
move 113 83                # item 1 "Gravity" opens its submenu
click_at 299 114           # submenu entry 1 "Zero Gravity"
move 113 83                # back on the item: submenu open, nothing in it hovered

# The current value is filled blue (41, 92, 148): entry 1 now, not entry 0.
chosen() {
    s="$(shot gravity)"
    text="$(read_text "$s" 150x20+224+104)"
    current="$(count_colour "$s" 150x20+224+104 '#295C94' 5%)"
    previous="$(count_colour "$s" 150x20+224+74 '#295C94' 5%)"
    echo "$text" | grep -q "Zero Gravity" && [ "$current" -gt 1500 ] && [ "$previous" -lt 100 ]
}
poll chosen || true
echo "second gravity entry: $text"
echo "$text" | grep -q "Zero Gravity" || fail "the entry does not read \"Zero Gravity\": $text"
echo "current-value pixels: entry 1 $current, entry 0 $previous"
[ "$current" -gt 1500 ] || fail "\"Zero Gravity\" is not highlighted ($current)"
[ "$previous" -lt 100 ] || fail "\"Negative Gravity\" is still highlighted ($previous)"

move 113 321               # item 8 "Physics Solver: Mid"
click_at 289 322           # its first entry, "XLow"
move 113 321
expect_text solver 202x30+12+306 "Physics Solver: XLow"
echo "solver item: $text"

move 640 300               # leaving the menus closes them
poll colour_count_is closed 150x20+224+104 '#295C94' -lt 100 5% || fail "menu still open away from it ($count pixels)"
echo "settings menu: ok"
