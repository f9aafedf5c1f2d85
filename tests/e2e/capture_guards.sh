#!/usr/bin/env bash
# The real program against what the X server tells: a window that is excluded (by its program
# name) in front keeps the scheduled pictures away, or only its frame when so chosen; the
# screen saver on (a locked screen, as far as X tells) skips them by default. On a display of
# its own: the root's active-window property and the screen saver are the whole server's.
set -euo pipefail
exe=$1
lib=$(cd "$(dirname "$0")/../lib" && pwd)
source "$lib/checks.bash"
source "$lib/xvfb.bash"
scratch_program "$exe"
unset XDG_PICTURES_DIR
ini="$work/bin/Config.ini"
today=$(date +%F)
fail_logs=("$work/log")
xvfb_start --from 140 --size 1280x800 || fail "no X display of its own"
display_pid=$xvfb_pid
export DISPLAY=$xvfb_display
other=""
cleanup_also() {
    [ -n "$other" ] && kill "$other" 2>/dev/null
    kill "$display_pid" 2>/dev/null || true
}

pictures() { find "$work/home/Pictures/$today" -name '*.jpg' 2>/dev/null | wc -l; }
start() { # settings lines…
    rm -rf "$work/home/Pictures"
    printf '[Main]\nAutoCapture=True\nInterval=1\n%s\n' "$@" >"$ini"
    "$work/bin/dravin" >"$work/log" 2>&1 &
    pid=$!
}
mean() { convert "$picture" -crop "$3x$4+$1+$2" -colorspace Gray -format '%[fx:int(mean*255)]' info:; }

# A light window at the top left, made the active one the way a window manager says so.
xmessage -geometry 300x200+0+0 -bg white "private" 2>/dev/null &
other=$!
within 5 eval 'xdotool search --onlyvisible --class Xmessage >/dev/null 2>&1' ||
    fail "the light window did not show"
window=$(xdotool search --onlyvisible --class Xmessage | head -1)
# active WINDOW: what a window manager writes into the root's _NET_ACTIVE_WINDOW (of type
# WINDOW, which xprop cannot write).
active() {
    /usr/bin/python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XInternAtom.restype = ctypes.c_ulong
x.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                              ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
window = (ctypes.c_long * 1)(int(sys.argv[1], 0))
XA_WINDOW, REPLACE = 33, 0
x.XChangeProperty(display, x.XDefaultRootWindow(display),
                  x.XInternAtom(display, b"_NET_ACTIVE_WINDOW", 0), XA_WINDOW, 32, REPLACE,
                  window, 1)
x.XCloseDisplay(display)
PY
}
xprop -root -f _NET_SUPPORTED 32a -set _NET_SUPPORTED _NET_ACTIVE_WINDOW
active "$window"

# Excluded by its program name (WM_CLASS), in any case: nothing is saved.
start "ExcludeWindows=notes|XMESSAGE"
sleep 4
kill -0 "$pid" 2>/dev/null || fail "the program ended"
[ "$(pictures)" -eq 0 ] || fail "pictures were saved with an excluded window in front"
end_program

# Only its frame is blacked out; the rest of the screen is saved.
start "ExcludeWindows=xmessage" "ExcludeMaskOnly=True"
wait_for_picture "$work/home/Pictures/$today" 10 "$pid" || fail "no picture with the window masked"
sleep 0.5
covered=$(mean 40 60 200 120)
[ "$covered" -le 8 ] || fail "the excluded window is not black (mean $covered) in $picture"
end_program

# Another window in front: pictures as usual.
active 0
start "ExcludeWindows=xmessage"
wait_for_picture "$work/home/Pictures/$today" 10 "$pid" || fail "no picture without the window in front"
end_program

# The screen saver on: skipped by default, and pictures again once it is off.
start
wait_for_picture "$work/home/Pictures/$today" 10 "$pid" || fail "no picture before the screen saver"
xset s activate
sleep 2
before=$(pictures)
sleep 3
[ "$(pictures)" -eq "$before" ] || fail "pictures were saved while the screen saver was on"
xset s reset
within 5 eval '[ "$(pictures)" -gt "$before" ]' || fail "no pictures after the screen saver went off"
echo "PASS"
