#!/usr/bin/env bash
# The options for long runs, turned on as a user would in Config.ini: the pictures of old day
# folders go at start (and nothing else: the user's photos, links and other file systems stay),
# an unchanged screen is not saved again, and a disk below the limit takes no pictures.
set -euo pipefail
exe=$1
source "$(dirname "$0")/../lib/checks.bash"
scratch_program "$exe"
mkdir -p "$work/shots" "$work/elsewhere"
ini="$work/bin/Config.ini"
today=$(date +%F)
old=$(date -d '-10 days' +%F)
kept=$(date -d '-1 day' +%F)
linked=$(date -d '-20 days' +%F)
photos=$(date -d '-12 days' +%F)
mounted=$(date -d '-14 days' +%F)
mkdir -p "$work/shots/$old" "$work/shots/$kept" "$work/shots/notes" "$work/shots/$photos"
touch "$work/shots/$old/10：00：00.jpg" "$work/shots/$old/10：00：01 (2).png" \
    "$work/shots/$kept/10：00：00.jpg" "$work/elsewhere/10：00：00.jpg" \
    "$work/shots/$photos/IMG_0001.JPG" "$work/shots/$photos/10：00：00.jpg"
ln -s "$work/elsewhere" "$work/shots/$linked"
# A day folder that is another file system: nothing in it is touched (where mounting works).
mkdir -p "$work/shots/$mounted"
if [ "$(id -u)" = 0 ] && mount -t tmpfs dravin-test "$work/shots/$mounted" 2>/dev/null; then
    touch "$work/shots/$mounted/10：00：00.jpg"
    cleanup_also() { umount "$work/shots/$mounted" 2>/dev/null || true; }
else
    rmdir "$work/shots/$mounted"
    mounted=""
fi

shown() { xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; }
start() {
    "$work/bin/dravin" >"$work/log" 2>&1 &
    pid=$!
    within 10 shown && return 0
    cat "$work/log" >&2
    fail "the program did not start"
}
stop() {
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
    sleep 0.5
}
count() { find "$work/shots/$today" -name '*.jpg' 2>/dev/null | wc -l; }

cat >"$ini" <<INI
[Main]
RootSavePath=$work/shots
Interval=1
KeepDays=2
SkipUnchanged=True
HotKeyShow=3
HotKeyCapture=4
INI
start
within 5 test ! -e "$work/shots/$old" || fail "the day folder older than two days is still there"
[ -e "$work/shots/$kept/10：00：00.jpg" ] || fail "yesterday's folder was deleted"
[ -e "$work/shots/notes" ] || fail "a folder that is no day folder was deleted"
[ -e "$work/shots/$photos/IMG_0001.JPG" ] || fail "the user's photo in an expired folder was deleted"
[ ! -e "$work/shots/$photos/10：00：00.jpg" ] || fail "the picture beside the user's photo is still there"
[ -L "$work/shots/$linked" ] || fail "the expired link was deleted"
[ -e "$work/elsewhere/10：00：00.jpg" ] || fail "deleting a linked day folder reached into its target"
if [ -n "$mounted" ]; then
    [ -e "$work/shots/$mounted/10：00：00.jpg" ] || fail "retention reached into another file system"
    echo "the expired day folder on another file system was left alone"
fi

# With the window hidden nothing on the screen changes: the pictures stop coming.
xdotool key ctrl+F3
sleep 2
settled=$(count)
sleep 3
[ "$(count)" -eq "$settled" ] || fail "unchanged screens were saved ($settled, then $(count))"
[ "$settled" -ge 1 ] || fail "no picture at all"
stop

# A limit far above the free space: scheduled pictures are skipped without a box.
sed -i 's/^KeepDays=2$/MinFreeMB=1000000000/; s/^SkipUnchanged=True$/SkipUnchanged=False/' "$ini"
before=$(count)
start
sleep 3
[ "$(count)" -eq "$before" ] || fail "pictures were written below the free-space limit"
[ -z "$(xdotool search --onlyvisible --name '^Dravin$' 2>/dev/null)" ] || fail "an error box opened"
echo "PASS"
