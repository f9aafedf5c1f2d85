#!/usr/bin/env bash
# End-to-end run of dravin.exe under Wine on its own Xvfb, in a fresh prefix and home: the
# first start writes Config.ini and the Run value, a scheduled and a Ctrl+F4 picture land as
# JPEGs in today's folder, and Ctrl+F3 hides and shows the window. The prefix is set to 150 %
# (144 DPI): the window lays itself out at that scale and the pictures keep the screen's full
# pixel size.
set -euo pipefail
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/dravin-e2e-win.XXXXXX)
mkdir -p "$work/app"

# shellcheck source=../lib/checks.bash
source "$here/../lib/checks.bash"
# shellcheck source=wine.bash
source "$here/wine.bash"
fail_logs=("$work/dravin.log")
cleanup()
{
    wine_session_stop "$work"
    rm -rf "$work"
}
trap cleanup EXIT

wine_session_start "$work" "$exe"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f </dev/null >/dev/null 2>&1

cp "$exe" "$work/app/dravin.exe"
(cd "$work/app" && setsid "$wine_loader" dravin.exe </dev/null >"$work/dravin.log" 2>&1 &)

wait_for() { within --every 0.25 "$@"; } # seconds, command...
window() { xdotool search --onlyvisible --name 'Dravin' 2>/dev/null | head -n1; }
# Pictures under the root the program chose, each file once (the prefix's shell folders are
# all links to the same home, so a search through them would count one file many times).
root=""
pictures() { find -L "$root" -name '*.jpg' 2>/dev/null | sort; }
has_pictures() { [ "$(pictures | wc -l)" -ge "$1" ]; }
visible() { [ -n "$(window)" ]; }
hidden() { [ -z "$(window)" ]; }
# Without a window manager nothing keeps the X focus on a window: Wine itself may hand it back
# to the root while a window is shown or activated. So each press first puts the focus on the
# given Wine window and checks it is there, and is sent again when it had no effect.
press() # key, window, check...
{
    local key=$1 target=$2 attempt
    shift 2
    for attempt in 1 2 3; do
        xdotool windowfocus --sync "$target" >/dev/null 2>&1 || true
        sleep 0.3 # time for Wine to answer the focus change, which may move it again
        if [ "$(xdotool getwindowfocus 2>/dev/null)" != "$target" ]; then
            echo "note: $key: the focus did not stay on window $target (attempt $attempt)" >&2
            sleep 0.5
            continue
        fi
        xdotool key "$key"
        wait_for 5 "$@" && return 0 # a function: "$(…)" in the arguments would be read once
        echo "note: $key had no effect (attempt $attempt; focus now on" \
            "$(xdotool getwindowfocus 2>&1 | tail -n1))" >&2
    done
    return 1
}

wait_for 30 test -f "$work/app/Config.ini" || fail "no Config.ini after start"
wait_for 10 visible || fail "the window did not appear"
# The inventory's 494 × 472 client area at 144 DPI (no window manager adds a frame here).
size=$(xwininfo -id "$(window)" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[ "$size" = "741x708" ] || fail "window at 144 DPI is $size, not 741x708"

# The first start writes the defaults in this order.
expected="RootSavePath Interval PicQuality MarkPreText MarkSufText SysAutorun IncludeCur HotKeyShow HotKeyCapture"
keys=$(tr -d '\r' <"$work/app/Config.ini" | sed -n 's/^\([A-Za-z]*\)=.*/\1/p' | tr '\n' ' ' | sed 's/ $//')
[ "$keys" = "$expected" ] || fail "Config.ini keys: '$keys'"
root_setting=$(tr -d '\r' <"$work/app/Config.ini" | sed -n 's/^RootSavePath=//p')
root=$(wine winepath -u "$root_setting" 2>/dev/null </dev/null)
[ -d "$root" ] || fail "root folder '$root_setting' ($root) does not exist"

# The schedule runs from the start (15 s by default).
wait_for 25 has_pictures 1 || fail "no scheduled picture"
first=$(pictures | head -n1)
file "$first" | grep -q 'JPEG image data' || fail "not a JPEG: $first"
screen=$(xdpyinfo | awk '/dimensions:/ { d = $2 } END { print d }')
file -b "$first" | grep -q ", $screen," || fail "picture not at the screen's $screen: $(file -b "$first")"
today=$(date +%Y-%m-%d)
case "$first" in
*/"$today"/*：*：*.jpg) ;;
*) fail "picture not in today's folder: $first" ;;
esac

# Right after a scheduled picture the next is 15 s away: a new one now comes from the hotkey,
# named by the time of the press. A press in the same second would replace the scheduled one.
newest=$(basename "$(pictures | tail -n1)" .jpg)
later() { [[ "$(date +%H：%M：%S)" > "$newest" ]]; }
wait_for 3 later
count=$(pictures | wc -l)
before=$(date +%H：%M：%S)
press ctrl+F4 "$(window)" has_pictures $((count + 1)) || fail "Ctrl+F4 took no picture"
after=$(date +%H：%M：%S)
taken=$(pictures | tail -n1)
name=$(basename "$taken" .jpg)
[[ ! "$name" < "$before" && ! "$name" > "$after" ]] ||
    fail "Ctrl+F4 picture $name not named by the press time ($before–$after)"
file "$taken" | grep -q 'JPEG image data' || fail "not a JPEG: $taken"

press ctrl+F3 "$(window)" hidden || fail "Ctrl+F3 did not hide the window"
# Hotkeys reach Wine only while one of its windows has the focus: lend it one.
(setsid "$wine_loader" notepad </dev/null >/dev/null 2>&1 &)
notepad() { xdotool search --onlyvisible --class notepad 2>/dev/null | head -n1; }
has_notepad() { [ -n "$(notepad)" ]; }
wait_for 15 has_notepad || fail "no helper window"
press ctrl+F3 "$(notepad)" visible || fail "Ctrl+F3 did not show the window again"

wine_end dravin.exe notepad.exe
wine_wait
grep -q '"Plarvex"=".*dravin.exe' "$WINEPREFIX/user.reg" || fail "no Run value in user.reg"
echo "ok: $(pictures | wc -l) pictures, Config.ini and the Run value written"
