#!/usr/bin/env bash
# A clearing of today's folder that a run was killed in leaves the folder moved aside, hidden.
# The next start finishes it in the background: killed again midway, the start after that
# finishes the rest. In the end nothing is hidden, the pictures are gone, and the user's own
# file is back in today's folder.
set -euo pipefail
exe=$1
source "$(dirname "$0")/../lib/checks.bash"
scratch_program "$exe"
end_signal=KILL
mkdir -p "$work/shots"
today=$(date +%F)
aside="$work/shots/.$today.deleting-4242"
mkdir -p "$aside"
# 60,000 pictures: every second of the day's first 16⅔ hours.
(
    cd "$aside"
    for ((s = 0; s < 60000; s++)); do
        printf '%02d：%02d：%02d.jpg\n' $((s / 3600)) $((s / 60 % 60)) $((s % 60))
    done | xargs touch
)
echo "mine" >"$aside/notes.txt"
[ "$(find "$aside" -name '*.jpg' | wc -l)" = 60000 ] || fail "the fixture has no 60,000 pictures"
printf '[Main]\nRootSavePath=%s/shots/\nAutoCapture=False\n' "$work" >"$work/bin/Config.ini"

left() { find "$aside" -name '*.jpg' 2>/dev/null | wc -l; }
begun() { [ "$(left)" -lt 60000 ]; }
"$work/bin/dravin" >"$work/log" 2>&1 &
pid=$!
within --every 0.05 15 begun || true
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=""
midway=$(left)
echo "killed with $midway of 60000 pictures left"
[ "$midway" -lt 60000 ] || fail "the start did not begin to finish the clearing"

"$work/bin/dravin" >"$work/log" 2>&1 &
pid=$!
within 60 test ! -e "$aside" || fail "the folder aside is still there ($(left) pictures)"
hidden=$(find "$work/shots" -mindepth 1 -maxdepth 1 -name '.*' | wc -l)
[ "$hidden" = 0 ] || fail "something is still hidden: $(ls -a "$work/shots")"
[ "$(cat "$work/shots/$today/notes.txt")" = mine ] || fail "the user's file is not back in today's folder"
[ -z "$(find "$work/shots/$today" -name '*.jpg')" ] || fail "pictures of the cleared folder came back"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
echo "PASS"
