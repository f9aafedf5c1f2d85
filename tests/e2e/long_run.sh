#!/usr/bin/env bash
# The options for long runs, turned on as a user would in Config.ini: old day folders go at
# start, an unchanged screen is not saved again, and a disk below the limit takes no pictures.
set -euo pipefail
exe=$1
work=$(mktemp -d)
pid=""
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/bin" "$work/home" "$work/shots" "$work/elsewhere"
cp "$exe" "$work/bin/dravin"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
ini="$work/bin/Config.ini"
today=$(date +%F)
old=$(date -d '-10 days' +%F)
kept=$(date -d '-1 day' +%F)
linked=$(date -d '-20 days' +%F)
mkdir -p "$work/shots/$old" "$work/shots/$kept" "$work/shots/notes"
touch "$work/shots/$old/a.jpg" "$work/shots/$kept/b.jpg" "$work/elsewhere/keep.jpg"
ln -s "$work/elsewhere" "$work/shots/$linked"

start() {
    "$work/bin/dravin" >"$work/log" 2>&1 &
    pid=$!
    for _ in $(seq 1 100); do
        xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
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
for _ in $(seq 1 50); do [ ! -e "$work/shots/$old" ] && break; sleep 0.1; done
[ ! -e "$work/shots/$old" ] || fail "the day folder older than two days is still there"
[ -e "$work/shots/$kept/b.jpg" ] || fail "yesterday's folder was deleted"
[ -e "$work/shots/notes" ] || fail "a folder that is no day folder was deleted"
[ ! -L "$work/shots/$linked" ] || fail "the expired link is still there"
[ -e "$work/elsewhere/keep.jpg" ] || fail "deleting a linked day folder reached into its target"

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
