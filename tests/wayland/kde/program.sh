#!/usr/bin/env bash
# program.sh DRAVIN, inside kde_session.sh: the real program on KWin takes its keys through the
# portal. Ctrl+F4, pressed through KWin's fake input, takes a picture named by the press;
# Ctrl+F3 hides and shows the window; after the capture key is changed to 9 in the window,
# Ctrl+F9 takes the picture and Ctrl+F4 no longer does, also after a restart. The window is on
# Xwayland (Qt's xcb) so that it can be seen and typed into from here, and the picture is
# Xwayland's screen; the keys are the portal's either way.
set -euo pipefail
exe=$1
keys=${DRAVIN_FAKE_KEYS:?DRAVIN_FAKE_KEYS names the key tool}
source "$(dirname "$0")/../../lib/checks.bash"
work=$(mktemp -d)
fail_logs=("$work/log")
pid=""
monitor=""
trap 'end_program; [ -z "$monitor" ] || kill "$monitor" 2>/dev/null; rm -rf "$work"' EXIT

mkdir -p "$work/bin"
cp "$exe" "$work/bin/dravin"
# KWin shares no screen without a GPU: the window and the pictures are XWayland's, the keys
# come through the desktop portal.
export QT_QPA_PLATFORM=xcb DRAVIN_SCREEN=x11
unset XDG_PICTURES_DIR
ini="$work/bin/Config.ini"
pictures_dir="$HOME/Pictures/$(date +%F)"
pictures() { { find "$pictures_dir" -name '*.jpg' 2>/dev/null || true; } | sort; }
count() { pictures | wc -l; }
shown() { [ -n "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)" ]; }
hidden() { ! shown; }
more_than() { [ "$(count)" -gt "$1" ]; }
ctrl_f() { # n: presses Ctrl+Fn (Linux key codes: Ctrl 29, F1 59 … F10 68)
    "$keys" 29 $((58 + $1)) || fail "could not press Ctrl+F$1"
}
# The window shows once the settings are loaded; the portal binds the keys meanwhile, and the
# capture key takes a picture once it is bound. The keys are stored with the portal's answers.
start() { # CAPTURE_KEY
    local before
    "$work/bin/dravin" >"$work/log" 2>&1 &
    pid=$!
    within 15 shown || fail "the program did not show its window"
    before=$(count)
    for _ in $(seq 1 20); do
        ctrl_f "$1"
        within 1 more_than "$before" && break
    done
    more_than "$before" || fail "Ctrl+F$1 was not bound after the start"
    # The next picture gets a second of its own.
    sleep 1
    [ "$(grep -c "^HotKey" "$ini")" = 2 ] || fail "the keys were not stored: $(cat "$ini")"
}
stop() {
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
}
# Presses Ctrl+Fn and expects one picture named by the second of the press.
capture_with() {
    local before first last name
    before=$(count)
    # The press reaches the program through the portal some milliseconds after the key tool
    # returns: pressed in the first half of a second, it is still in that second there.
    while [ "$((10#$(date +%N)))" -ge 500000000 ]; do sleep 0.05; done
    first=$(date +%s)
    ctrl_f "$1"
    last=$(date +%s)
    within 5 more_than "$before" || fail "Ctrl+F$1 took no picture"
    name=$(basename "$(pictures | tail -1)" .jpg)
    name=$(date -d "$(date +%F) ${name//：/:}" +%s)
    [ "$name" -ge "$first" ] && [ "$name" -le "$last" ] ||
        fail "the picture of Ctrl+F$1 is named $name, pressed between $first and $last"
}

# What the program asks the portal, to see the parent window it names.
calls="$work/portal-calls.log"
dbus-monitor --session \
    "type='method_call',interface='org.freedesktop.portal.GlobalShortcuts',member='BindShortcuts'" \
    >"$calls" 2>&1 &
monitor=$!
within 5 grep -q NameAcquired "$calls" || fail "dbus-monitor did not start: $(cat "$calls")"

start 4
capture_with 4
# A dialog about the binding would go above the window: BindShortcuts names its X window.
window=$(xdotool search --onlyvisible --pid "$pid" | head -1)
# The arguments of a call are indented by three spaces; what is inside them, by more.
parents=$(awk '/^method call/ { bind = /member=BindShortcuts$/ }
    bind && /^   string "/ { sub(/^   string "/, ""); sub(/"$/, ""); print }' "$calls" | sort -u)
[ "$parents" = "$(printf 'x11:%x' "$window")" ] ||
    fail "BindShortcuts named the parent window '$parents', the window is" \
        "$(printf 'x11:%x' "$window"): $(cat "$calls")"
ctrl_f 3
within 3 hidden || fail "Ctrl+F3 did not hide the window"
ctrl_f 3
within 3 shown || fail "Ctrl+F3 did not show the window again"

# Another capture key, typed into its edit on the 全局热键 page (window coordinates of the
# tab and the edit): the new key takes pictures at once, the old one nothing.
window=$(xdotool search --onlyvisible --pid "$pid" | head -1)
xdotool mousemove --window "$window" 290 20 click 1
sleep 0.3
xdotool mousemove --window "$window" 300 190 click --repeat 3 1
xdotool type 9
within 3 grep -q '^HotKeyCapture=9$' "$ini" || fail "the capture key was not changed to 9: $(cat "$ini")"
capture_with 9
before=$(count)
ctrl_f 4
sleep 1
[ "$(count)" = "$before" ] || fail "Ctrl+F4 still took a picture after the change"

# The next start binds the stored key.
stop
start 9
capture_with 9
echo "PASS"
