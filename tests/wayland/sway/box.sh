#!/usr/bin/env bash
# The real program's error box in the sway session: sway 1.7 raises whatever window is
# focused, its parent too, so a click on the main window while the box is open would bury the
# box under a window that takes no input. The box must come back on top, focused.
#   box.sh EXE SESSION_DIR
set -euo pipefail
exe=$1
session=$(readlink -f "$2")
lib=$(cd "$(dirname "$0")/../../lib" && pwd)
source "$lib/checks.bash"

[ -f "$session/env" ] || fail "no sway session in $session"
work="$session/box"
fail_logs=("$work/log")
rm -rf "$work"
mkdir -p "$work/bin"
cp "$exe" "$work/bin/dravin"
# A root below a file: every capture fails with a box.
printf '[Main]\nAutoCapture=True\nInterval=2\nRootSavePath=/etc/passwd/\n' >"$work/bin/Config.ini"
chown -R "$(stat -c %U "$session/home"):" "$work"

pid=""
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT

swaymsg() {
    "$lib/session.sh" run "$session" -- sh -c \
        'swaymsg -s "$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -1)" "$@"' swaymsg "$@"
}
# The floating windows from bottom to top, one "NAME focused|-" line each.
stacking() {
    swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node):
    for child in node.get("floating_nodes", []):
        print(child.get("name"), "focused" if child.get("focused") else "-")
    for child in node.get("nodes", []):
        walk(child)
walk(json.load(sys.stdin))'
}
box_on_top() { [ "$(stacking | tail -1)" = "Dravin focused" ]; }

"$lib/session.sh" run "$session" --as-user -- env QT_QPA_PLATFORM=wayland "$work/bin/dravin" \
    >"$work/log" 2>&1 &
pid=$!
within 5 eval '[ "$(stacking | wc -l)" -ge 2 ]' || fail "no box over the window: $(stacking)"
within 5 box_on_top || fail "the box is not on top: $(stacking)"
# What a click on the main window does.
swaymsg '[title="^Dravin自动"] focus' >/dev/null
sleep 0.3
within 5 box_on_top || fail "the box stayed under the window: $(stacking)"
echo "PASS"
