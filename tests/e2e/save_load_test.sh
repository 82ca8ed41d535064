#!/usr/bin/env bash
# Ctrl+S saves the scene to graincove-YYYYMMDD-HHMMSS.gcscene and says so,
# F12 a picture of the window beside it; after "Clear", the program started
# with the saved file shows the particles again; a damaged file is refused
# with a message and an empty scene.
source "$(dirname "$0")/controls_common.sh"
BIN="$(readlink -f "$BIN")"
INFO="$(readlink -f "$2")"
cd "$WORK"   # the saves land here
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
poll file_exists 'graincove-*.gcscene' || fail "Ctrl+S wrote no graincove-*.gcscene: $(ls)"
expect_notice saved "Saved graincove-.*gcscene"
echo "notice: $text"
saved="$(ls graincove-*.gcscene | head -n 1)"
[[ "$saved" =~ ^graincove-[0-9]{8}-[0-9]{6}\.gcscene$ ]] || fail "file name $saved"
[ -z "$(ls ./*.tmp 2>/dev/null || true)" ] || fail "a temporary file was left behind"
"$INFO" "$saved" | tee "$WORK/info.txt"
grep -q "^particles: $poured\$" "$WORK/info.txt" || fail "the file does not hold $poured particles"

# F12: a picture of the window beside the save, showing the same HUD.
xdotool key F12
poll file_exists 'graincove-*.png' || fail "F12 wrote no graincove-*.png: $(ls)"
expect_notice picture_saved "Saved graincove-.*png"
echo "notice: $text"
picture="$(ls graincove-*.png | head -n 1)"
size="$(identify -format '%wx%h' "$picture")"
echo "picture: $picture $size"
[ "$size" = 1280x720 ] || fail "the picture is $size, not the 1280x720 window"
[ "$(hud_particles "$picture")" = "$poured" ] || fail "the picture's HUD does not read $poured particles"

click_at 170 18            # "Clear"
move 640 300
expect_particles 0 "cleared"
stop_app

start_app "$saved"
expect_particles "$poured" "started with $saved"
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
echo "save and load: ok"
