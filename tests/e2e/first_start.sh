#!/usr/bin/env bash
# The real program, copied into a temporary folder, on the test display: the first start
# writes its settings, pictures follow the schedule, and the hotkeys capture and hide.
set -euo pipefail
exe=$1
source "$(dirname "$0")/../lib/checks.bash"
scratch_program "$exe"
unset XDG_PICTURES_DIR
ini="$work/bin/Config.ini"
today=$(date +%F)

visible() { xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1; }
started() { [ "$(grep -c '^HotKey' "$ini" 2>/dev/null)" = 2 ] && [ -n "$(visible "$pid")" ]; }
start() {
    # Registering a hotkey writes its key, so their return shows both combinations are held.
    [ -f "$ini" ] && sed -i '/^HotKey/d' "$ini"
    "$work/bin/dravin" >"$work/log" 2>&1 &
    pid=$!
    within 10 started && return 0
    cat "$work/log" >&2
    [ -f "$ini" ] && cat "$ini" >&2
    fail "the program did not finish starting (window shown, both hotkeys registered)"
}
stop() {
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
    # The server drops a closed client's grabs once it notices the closed connection.
    sleep 0.5
}
pictures() { find "$work/home/Pictures/$today" -name '*.jpg' 2>/dev/null | sort; }

# First start: the keys that loading writes back, in order, then the two hotkeys. The
# autostart entry an earlier edition left under its old name is carried over to the new one.
entry="$XDG_CONFIG_HOME/autostart/${DRAVIN_APP_ID:-io.github.dravin.dravin}.desktop"
mkdir -p "$XDG_CONFIG_HOME/autostart"
printf '[Desktop Entry]\nType=Application\nName=Dravin\nExec="/old/place/dravin"\n' \
    >"$XDG_CONFIG_HOME/autostart/Plarvex.desktop"
start
expected="[Main]
RootSavePath=$work/home/Pictures/
Interval=15
PicQuality=90
MarkPreText=
MarkSufText=
SysAutorun=True
IncludeCur=True
HotKeyShow=3
HotKeyCapture=4"
[ "$(cat "$ini")" = "$expected" ] || { diff <(echo "$expected") "$ini" >&2; fail "first-start Config.ini"; }
grep -q "^Exec=\"$work/bin/dravin\"$" "$entry" || fail "autostart entry"
[ ! -e "$XDG_CONFIG_HOME/autostart/Plarvex.desktop" ] || fail "the old autostart entry is left"
[ "$(find "$XDG_CONFIG_HOME/autostart" -type f | wc -l)" = 1 ] || fail "more than one entry"
stop

# A two-second schedule: pictures named two seconds apart.
sed -i 's/^Interval=15$/Interval=2/' "$ini"
start
sleep 5.5
mapfile -t scheduled < <(pictures)
[ "${#scheduled[@]}" -ge 2 ] || fail "expected two scheduled pictures, got ${#scheduled[@]}"
for p in "${scheduled[@]}"; do
    file "$p" | grep -q 'JPEG image data' || fail "$p is not a JPEG"
done
name_seconds() { local n; n=$(basename "$1" .jpg); n=${n//：/:}; date -d "$today $n" +%s; }
gap=$(($(name_seconds "${scheduled[1]}") - $(name_seconds "${scheduled[0]}")))
[ "$gap" -eq 2 ] || fail "scheduled names are $gap s apart"

# Ctrl+F4 takes a picture now; Ctrl+F3 hides the window and shows it again.
sed -i 's/^Interval=2$/Interval=1000/' "$ini"
stop
start
before=$(pictures | wc -l)
xdotool key ctrl+F4
within 3 eval '[ "$(pictures | wc -l)" -gt "$before" ]' || fail "Ctrl+F4 took no picture"

shown() { [ -n "$(visible "$pid")" ]; }
hidden() { ! shown; }
shown || fail "window not visible at start"
xdotool key ctrl+F3
within 3 hidden || fail "Ctrl+F3 did not hide the window"
xdotool key ctrl+F3
within 3 shown || fail "Ctrl+F3 did not show the window again"
# A second copy cannot take keys the first one holds: the desktop refuses both, and its first
# start still writes the same keys, the hotkeys it chose included.
mkdir -p "$work/second"
cp "$exe" "$work/second/dravin"
"$work/second/dravin" >"$work/second.log" 2>&1 &
second=$!
within 10 eval '[ -n "$(visible "$second")" ]' || true
sleep 0.5
kill "$second"
wait "$second" 2>/dev/null || true
grep -q '^RootSavePath=' "$work/second/Config.ini" || fail "the second copy did not start"
[ "$(cat "$work/second/Config.ini")" = "$expected" ] || {
    diff <(echo "$expected") "$work/second/Config.ini" >&2
    fail "the second copy, refused both hotkeys, wrote other keys than a first start"
}
echo "PASS"
