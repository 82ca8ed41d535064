#!/usr/bin/env bash
# Ctrl+S saves the scene to graincove-YYYYMMDD-HHMMSS.gcscene in the scenes
# folder ($GRAINCOVE_HOME/scenes here) and says where, F12 a picture of the
# window in the pictures folder; after "Clear", the program started with the
# saved file shows the particles again; a damaged file is refused with a
# message and an empty scene; a scenes folder that cannot be made is
# reported and the scene stays.
source "$(dirname "$0")/controls_common.sh"
BIN="$(readlink -f "$BIN")"
INFO="$(readlink -f "$2")"
cd "$WORK"   # nothing may land here
export GRAINCOVE_HOME="$WORK/home"
SCENES="$GRAINCOVE_HOME/scenes"
PICTURES="$GRAINCOVE_HOME/pictures"
start_app

NOTICE='700x60+290+560'    # above the palette, centred

drag_row 1 500 700 300     # "Water", the first selection
xdotool key space          # paused: the count holds still
sleep 0.3
poured="$(hud_particles "$(shot poured)")"
echo "poured: ${poured:-?} particles"
[ -n "$poured" ] && [ "$poured" -gt 50 ] || fail "no particles poured"

xdotool key ctrl+s
saved="$(wait_for_file "$SCENES/graincove-*.gcscene")"
[ -n "$saved" ] || fail "Ctrl+S wrote no graincove-*.gcscene in $SCENES: $(ls -R "$WORK")"
[[ "$(basename "$saved")" =~ ^graincove-[0-9]{8}-[0-9]{6}\.gcscene$ ]] || fail "file name $saved"
[ -z "$(ls "$SCENES"/*.tmp ./*.gcscene 2>/dev/null || true)" ] || fail "a temporary file or a save in the working directory"
notice="$(read_text "$(shot saved)" "$NOTICE")"
echo "notice: $notice"
echo "$notice" | grep -q "Saved /.*scenes/graincove-" || fail "no 'Saved <whole path>' notice"
"$INFO" "$saved" | tee "$WORK/info.txt"
grep -q "^particles: $poured\$" "$WORK/info.txt" || fail "the file does not hold $poured particles"

# F12: a picture of the window in the pictures folder, showing the same HUD.
xdotool key F12
sleep 0.5
# The notice lasts a few seconds: take its picture before the slower checks.
notice_shot="$(shot picture_saved)"
picture="$(wait_for_file "$PICTURES/graincove-*.png")"
[ -n "$picture" ] || fail "F12 wrote no graincove-*.png in $PICTURES: $(ls -R "$WORK")"
size="$(identify -format '%wx%h' "$picture")"
echo "picture: $picture $size"
[ "$size" = 1280x720 ] || fail "the picture is $size, not the 1280x720 window"
[ "$(hud_particles "$picture")" = "$poured" ] || fail "the picture's HUD does not read $poured particles"
echo "$(read_text "$notice_shot" "$NOTICE")" | grep -q "Saved /.*pictures/graincove-.*png" || fail "no notice for the picture"

click_at 170 18            # "Clear"
move 640 300
sleep 0.3
[ "$(hud_particles "$(shot cleared)")" = 0 ] || fail "Clear left particles"
stop_app

start_app "$saved"
for attempt in 1 2 3; do
    loaded="$(hud_particles "$(shot "loaded$attempt")")"
    [ "$loaded" = "$poured" ] && break
    sleep 0.5
done
echo "started with $saved: ${loaded:-?} particles"
[ "$loaded" = "$poured" ] || fail "started with the file, the HUD shows ${loaded:-?}, not $poured"
stop_app

# One byte changed in the middle: the checksum no longer matches.
cp "$saved" damaged.gcscene
size=$(stat -c %s damaged.gcscene)
printf '\x55' | dd of=damaged.gcscene bs=1 seek=$((size / 2)) conv=notrunc status=none
start_app damaged.gcscene
sleep 0.3
s="$(shot damaged)"
[ "$(hud_particles "$s")" = 0 ] || fail "a damaged file was loaded"
notice="$(read_text "$s" "$NOTICE")"
echo "notice: $notice"
echo "$notice" | grep -q "Cannot load" || fail "no notice for a damaged file"
grep -q "Cannot load damaged.gcscene: its checksum does not match" "$WORK/app.log" ||
    fail "standard error does not say why: $(cat "$WORK/app.log")"
stop_app

# A scenes folder that cannot be made (a file stands where it should be):
# the notice says so, and the scene is still there.
GRAINCOVE_HOME="$WORK/blocked" && : >"$WORK/blocked"
start_app "$saved"
xdotool key space
sleep 0.3
xdotool key ctrl+s
sleep 0.4
s="$(shot blocked)"
grep -q "Cannot save $WORK/blocked/scenes/graincove-.*: cannot make the folder $WORK/blocked/scenes" "$WORK/app.log" ||
    fail "no clear message for a folder that cannot be made: $(cat "$WORK/app.log")"
# The notice (the same text, in the failure colour) stands above the palette.
red="$(count_colour "$s" 1280x30+0+580 '#FF8C80' 15%)"
echo "failure notice pixels: $red"
[ "$red" -gt 300 ] || fail "no notice for the folder that cannot be made"
[ "$(hud_particles "$s")" = "$poured" ] || fail "the scene did not stay after a failed save"
echo "save and load: ok"
