#!/usr/bin/env bash
# The real program taking a picture every 2 s of a screen that stays the same: the forecast it
# shows on the root page (read off the window by OCR) is within 25 % of what the pictures
# written after it cost a day at that interval.
set -euo pipefail
exe=$1
source "$(dirname "$0")/../lib/checks.bash"
command -v tesseract >/dev/null || fail "tesseract is not installed (scripts/install-deps.sh)"
scratch_program "$exe"
unset XDG_PICTURES_DIR
ini="$work/bin/Config.ini"
today=$(date +%F)
folder="$work/home/Pictures/$today"
fail_logs=("$work/log")

# A screen a user might have: a page of text on white, a coloured bar and a photo-like band.
convert -size 1280x800 xc:'#f4f4f4' \
    -fill '#2a5599' -draw 'rectangle 0,0 1280,36' \
    -font DejaVu-Sans -fill '#333333' -pointsize 15 \
    -annotate +40+80 "$(seq 1 40 | sed 's/^/Quarterly report, line /' | paste -sd' ' | fold -w 150)" \
    \( -size 1280x200 plasma:'#88aacc-#335577' -blur 0x2 \) -geometry +0+600 -composite \
    "$work/desk.png"
display -window root "$work/desk.png" &
background=$!
cleanup_also() { kill "$background" 2>/dev/null || true; }

printf '[Main]\nAutoCapture=True\nInterval=2\n' >"$ini"
"$work/bin/dravin" >"$work/log" 2>&1 &
pid=$!
wait_for_picture "$folder" 15 "$pid" || fail "no picture"
# The first pictures make the sample the forecast is said from.
sleep 6

window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)
[ -n "$window" ] || fail "the window is not shown"
# The root page's line between the root folder and its buttons, enlarged and made dark on
# light for the OCR; tried a few pixels up and down, as the tabs' height follows the font.
import -window "$window" "$work/window.png"
said="" number="" unit=""
for top in 122 118 126 114 130; do
    convert "$work/window.png" -crop "440x22+20+$top" +repage -resize 400% -colorspace Gray \
        -negate "$work/line.png"
    said=$(tesseract "$work/line.png" - -l chi_sim+eng --psm 7 2>/dev/null | tr -d ' ')
    read -r number unit < <(grep -oE '[0-9]+(\.[0-9]+)?[KMG]?B/' <<<"$said" |
        sed -E 's#([0-9.]+)([KMG]?B)/#\1 \2#' | head -1) || true
    [ -z "$number" ] || break
done
fail_details() { echo "OCR read: $said" >&2; }
[ -n "$number" ] || fail "no forecast read off the window"
case $unit in
    B) scale=1 ;; KB) scale=1024 ;; MB) scale=1048576 ;; GB) scale=1073741824 ;;
esac
forecast=$(awk -v n="$number" -v s="$scale" 'BEGIN { printf "%.0f", n * s }')

# The pictures that follow, over about 40 s.
before=$(find "$folder" -name '*.jpg' | sort | tail -1)
sleep 40
kill -0 "$pid" 2>/dev/null || fail "the program ended"
mapfile -t after < <(find "$folder" -name '*.jpg' | sort | awk -v b="$before" '$0 > b')
[ "${#after[@]}" -ge 10 ] || fail "only ${#after[@]} pictures in 40 s at 2 s"
bytes=$(stat -c %s "${after[@]}" | awk '{ s += $1 } END { print s }')
measured=$(awk -v b="$bytes" -v n="${#after[@]}" 'BEGIN { printf "%.0f", b / n * 86400 / 2 }')
awk -v f="$forecast" -v m="$measured" 'BEGIN { d = f / m - 1; exit !(d < 0.25 && d > -0.25) }' ||
    fail "forecast $number $unit/day ($forecast B) against $measured B a day measured"
echo "forecast $number $unit/day, measured $measured B/day over ${#after[@]} pictures"
echo "PASS"
