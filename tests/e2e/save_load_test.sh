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

# The notice that the frame writing a file shows, read from the file's
# appearance on. It lasts two seconds and reading text from a picture can
# take longer, so the pictures are taken first and read afterwards.
expect_notice() {
    local name="$1" pattern="$2" i
    for i in 1 2 3 4 5 6 7 8; do
        cp "$(shot "$name")" "$WORK/$name-$i.png"
        sleep 0.2
    done
    for i in 1 2 3 4 5 6 7 8; do
        text="$(read_text "$WORK/$name-$i.png" "$NOTICE")"
        echo "$text" | grep -Eq -- "$pattern" && return 0
    done
    fail "$name: no notice /$pattern/ in the two seconds after the file appeared"
}

drag_row 1 500 700 300     # "Water", the first selection
xdotool key space          # paused: the count holds still
settle_particles poured
poured="$count"
echo "poured: $poured particles"
[ "$poured" -gt 50 ] || fail "no particles poured"

xdotool key ctrl+s
saved="$(wait_for_file "$SCENES/graincove-*.gcscene")"
[ -n "$saved" ] || fail "Ctrl+S wrote no graincove-*.gcscene in $SCENES: $(ls -R "$WORK")"
expect_notice saved "Saved /.*scenes/graincove-.*gcscene"
echo "notice: $text"
[[ "$(basename "$saved")" =~ ^graincove-[0-9]{8}-[0-9]{6}\.gcscene$ ]] || fail "file name $saved"
[ -z "$(ls "$SCENES"/*.tmp ./*.gcscene 2>/dev/null || true)" ] || fail "a temporary file or a save in the working directory"
"$INFO" "$saved" | tee "$WORK/info.txt"
grep -q "^particles: $poured\$" "$WORK/info.txt" || fail "the file does not hold $poured particles"

# F12: a picture of the window in the pictures folder, showing the same HUD.
xdotool key F12
picture="$(wait_for_file "$PICTURES/graincove-*.png")"
[ -n "$picture" ] || fail "F12 wrote no graincove-*.png in $PICTURES: $(ls -R "$WORK")"
expect_notice picture_saved "Saved /.*pictures/graincove-.*png"
echo "notice: $text"
size="$(identify -format '%wx%h' "$picture")"
echo "picture: $picture $size"
[ "$size" = 1280x720 ] || fail "the picture is $size, not the 1280x720 window"
[ "$(hud_particles "$picture")" = "$poured" ] || fail "the picture's HUD does not read $poured particles"

click_at 170 18            # "Clear"
move 640 300
expect_particles 0 "cleared"
stop_app

start_app "$saved"
expect_particles "$poured" "started_with_$(basename "$saved" .gcscene)"
stop_app

# One byte changed in the middle: the checksum no longer matches.
cp "$saved" damaged.gcscene
size=$(stat -c %s damaged.gcscene)
printf '\x55' | dd of=damaged.gcscene bs=1 seek=$((size / 2)) conv=notrunc status=none
start_app damaged.gcscene
expect_text damaged "$NOTICE" "Cannot load"
echo "notice: $text"
[ "$(hud_particles "$s")" = 0 ] || fail "a damaged file was loaded"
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
poll grep -q "Cannot save $WORK/blocked/scenes/graincove-.*: cannot make the folder $WORK/blocked/scenes" "$WORK/app.log" ||
    fail "no clear message for a folder that cannot be made: $(cat "$WORK/app.log")"
# The notice (the same text, in the failure colour) stands above the palette.
red_notice() {
    s="$(shot blocked)"
    red="$(count_colour "$s" 1280x30+0+580 '#FF8C80' 15%)"
    [ "$red" -gt 300 ]
}
poll red_notice || fail "no notice for the folder that cannot be made ($red pixels)"
echo "failure notice pixels: $red"
[ "$(hud_particles "$s")" = "$poured" ] || fail "the scene did not stay after a failed save"
echo "save and load: ok"
