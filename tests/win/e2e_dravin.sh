#!/usr/bin/env bash
# End-to-end run of dravin.exe under Wine on its own Xvfb, in a fresh prefix and home: the
# first start writes Config.ini and the Run value, a scheduled and a Ctrl+F4 picture land as
# JPEGs in today's folder, and Ctrl+F3 hides and shows the window.
set -euo pipefail
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/dravin-e2e-win.XXXXXX)
export HOME=$work/home WINEPREFIX=$work/prefix LANG=zh_CN.UTF-8 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$HOME" "$work/app"

fail() { echo "FAIL: $*" >&2; exit 1; }
cleanup()
{
    wineserver -k >/dev/null 2>&1 || true
    "$here/../xvfb.sh" stop "$work/x" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

"$here/../xvfb.sh" start "$work/x" >/dev/null
export DISPLAY
DISPLAY=$(cat "$work/x/display")
# Wine's helpers must not inherit CTest's output pipe.
wine wineboot -i </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1

cp "$exe" "$work/app/dravin.exe"
(cd "$work/app" && setsid wine dravin.exe </dev/null >"$work/dravin.log" 2>&1 &)

wait_for() # seconds, command...
{
    local limit=$1
    shift
    for _ in $(seq 1 $((limit * 4))); do
        "$@" && return 0
        sleep 0.25
    done
    return 1
}
pictures() { find -L "$HOME" "$WINEPREFIX/drive_c/users" -name '*.jpg' 2>/dev/null | sort -u; }
has_pictures() { [ "$(pictures | wc -l)" -ge "$1" ]; }
window() { xdotool search --onlyvisible --name 'Dravin' 2>/dev/null | head -n1; }

wait_for 30 test -f "$work/app/Config.ini" || fail "no Config.ini after start"
wait_for 10 test -n "$(window)" || fail "the window did not appear"
import -window root "$work/shot.png" 2>/dev/null || true

# The first start writes the defaults in this order.
expected="RootSavePath Interval PicQuality MarkPreText MarkSufText SysAutorun IncludeCur HotKeyShow HotKeyCapture"
keys=$(tr -d '\r' <"$work/app/Config.ini" | sed -n 's/^\([A-Za-z]*\)=.*/\1/p' | tr '\n' ' ' | sed 's/ $//')
[ "$keys" = "$expected" ] || fail "Config.ini keys: '$keys'"

# The schedule runs from the start (15 s by default).
wait_for 25 has_pictures 1 || fail "no scheduled picture"
first=$(pictures | head -n1)
file "$first" | grep -q 'JPEG image data' || fail "not a JPEG: $first"
case "$first" in
*/"$(date +%Y-%m-%d)"/*：*：*.jpg) ;;
*) fail "picture not in today's folder: $first" ;;
esac

count=$(pictures | wc -l)
xdotool windowfocus --sync "$(window)" 2>/dev/null || true
xdotool key ctrl+F4
wait_for 5 has_pictures $((count + 1)) || fail "Ctrl+F4 took no picture"

xdotool key ctrl+F3
wait_for 5 test -z "$(window)" || fail "Ctrl+F3 did not hide the window"
# Hotkeys reach Wine only while one of its windows has the focus: lend it one.
(setsid wine notepad </dev/null >/dev/null 2>&1 &)
wait_for 15 test -n "$(xdotool search --onlyvisible --class notepad 2>/dev/null | head -n1)" ||
    fail "no helper window"
xdotool windowfocus --sync "$(xdotool search --onlyvisible --class notepad | head -n1)" || true
xdotool key ctrl+F3
wait_for 5 test -n "$(window)" || fail "Ctrl+F3 did not show the window again"

wine taskkill /f /im dravin.exe >/dev/null 2>&1 || true
wine taskkill /f /im notepad.exe >/dev/null 2>&1 || true
wineserver -w
grep -q '"Plarvex"=".*dravin.exe' "$WINEPREFIX/user.reg" || fail "no Run value in user.reg"
echo "ok: $(pictures | wc -l) pictures, Config.ini and the Run value written"
