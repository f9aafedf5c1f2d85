#!/usr/bin/env bash
# The real program with capture rules in its settings: a masked area is black in the saved
# picture while the window under it is not, and outside the working hours no picture is taken.
set -euo pipefail
exe=$1
source "$(dirname "$0")/../lib/checks.bash"
scratch_program "$exe"
unset XDG_PICTURES_DIR
ini="$work/bin/Config.ini"
today=$(date +%F)
fail_logs=("$work/log")

# A light window at the top left of the screen, away from the program's centred window.
xmessage -geometry 300x200+0+0 -bg white "private" 2>/dev/null &
other=$!
cleanup_also() { kill "$other" 2>/dev/null || true; }
within 5 eval 'xdotool search --onlyvisible --class Xmessage >/dev/null 2>&1' ||
    fail "the light window did not show"

# mean X Y W H: the mean brightness (0–255) of that part of the picture.
mean() { convert "$picture" -crop "$3x$4+$1+$2" -colorspace Gray -format '%[fx:int(mean*255)]' info:; }

start() { # settings lines…
    printf '[Main]\nAutoCapture=True\nInterval=1\n%s\n' "$@" >"$ini"
    "$work/bin/dravin" >"$work/log" 2>&1 &
    pid=$!
}

# Below the watermark's line, inside the light window: one square masked, one left alone.
start "MaskRects=40,60,80,80"
wait_for_picture "$work/home/Pictures/$today" 10 "$pid" || fail "no picture"
sleep 0.5
masked=$(mean 45 65 70 70)
open=$(mean 160 65 70 70)
[ "$masked" -le 8 ] || fail "the masked area is not black (mean $masked) in $picture"
[ "$open" -ge 200 ] || fail "the window beside the mask is not light (mean $open) in $picture"
end_program

# Outside the working hours: the schedule runs, and no picture comes.
rm -rf "$work/home/Pictures"
from=$(date -d '+2 hours' +%H:00)
to=$(date -d '+3 hours' +%H:00)
start "CaptureFrom=$from" "CaptureTo=$to"
sleep 4
kill -0 "$pid" 2>/dev/null || fail "the program ended"
[ -z "$(find "$work/home/Pictures" -name '*.jpg' 2>/dev/null)" ] ||
    fail "pictures were taken outside $from–$to"
grep -q "^CaptureFrom=$from$" "$ini" || fail "the hours were not kept"
echo "PASS"
