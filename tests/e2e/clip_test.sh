#!/usr/bin/env bash
# F9 records a clip: F9, water poured for 2 s, F9; the HUD reads "REC" while
# it records, the notice names the file, and graincove-*.gif in the pictures
# folder holds 20 frames or more, at most 640 pixels wide, whose first and
# last frames differ (the water moved in between).
source "$(dirname "$0")/controls_common.sh"
start_app

PICTURES="$GRAINCOVE_HOME/pictures"
HUD='330x230+950+40'

# The recording row is red: read from the red channel alone, where it is
# as bright as the white rows.
rec_reads() {
    s="$(shot recording)"
    convert "$s" -crop "$HUD" +repage -alpha off -channel R -separate -negate -resize 400% -threshold 55% \
        "$WORK/rec.png"
    text="$(tesseract "$WORK/rec.png" - --psm 6 2>/dev/null | tr '\n' ' ')"
    red="$(count_colour "$s" "$HUD" '#FF4840' 10%)"
    echo "$text" | grep -Eq 'REC [0-9]:[0-9]{2}' && [ "$red" -gt 50 ]
}

move 640 300
xdotool key F9
poll rec_reads || fail "while recording the HUD reads '$text' with $red red pixels, no red REC row"
echo "HUD while recording: $text ($red red pixels)"
xdotool mousedown 1
for x in $(seq 560 8 720); do
    xdotool mousemove --window "$WID" "$x" 300
    sleep 0.1
done
xdotool mouseup 1
xdotool key F9

gif="$(POLL_LIMIT=40 wait_for_file "$PICTURES/graincove-*.gif")"
[ -n "$gif" ] || fail "no graincove-*.gif in the pictures folder: $(ls -la "$PICTURES" 2>&1)"
echo "clip: $gif"
case "$(basename "$gif")" in
    graincove-[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]-[0-9][0-9][0-9][0-9][0-9][0-9].gif) ;;
    *) fail "the clip is not named graincove-YYYYMMDD-HHMMSS.gif: $gif" ;;
esac
[ -z "$(compgen -G "$PICTURES/*.tmp" || true)" ] || fail "a temporary file stays beside the clip"
expect_text saved 640x120+0+560 'Saved clip'
echo "notice: $text"

frames="$(identify -format '%w %h\n' "$gif")"
count="$(echo "$frames" | wc -l)"
widest="$(echo "$frames" | awk '$1 > w { w = $1 } END { print w }')"
delays="$(identify -format '%T\n' "$gif" | awk '{ s += $1 } END { print s }')"
echo "frames: $count, widest $widest px, delays ${delays} cs"
[ "$count" -ge 20 ] || fail "only $count frames in a clip of 2 s or more"
[ "$widest" -le 640 ] || fail "frames $widest px wide"
[ "$delays" -ge 200 ] || fail "the delays add up to $delays cs, less than the 2 s recorded"

convert "$gif[0]" "$WORK/first.png"
convert "$gif[$((count - 1))]" "$WORK/last.png"
if [ -n "${GRAINCOVE_SHOTS:-}" ]; then cp "$WORK/first.png" "$WORK/last.png" "$GRAINCOVE_SHOTS/"; fi
changed="$(compare -metric AE -fuzz 10% "$WORK/first.png" "$WORK/last.png" null: 2>&1 || true)"
echo "pixels that differ between the first and the last frame: $changed"
[ "${changed%%.*}" -gt 500 ] 2>/dev/null || fail "the first and last frames do not differ ($changed pixels)"
# The water is in the last frame (blue in its lower half), not in the first.
water() { count_colour "$1" 640x180+0+90 '#2E7BE1' 15%; }
first_water="$(water "$WORK/first.png")"
last_water="$(water "$WORK/last.png")"
echo "water pixels: first frame $first_water, last frame $last_water"
[ "$last_water" -gt 100 ] && [ "$first_water" -lt "$last_water" ] || fail "the clip does not show the water poured"
echo "clip: ok"
