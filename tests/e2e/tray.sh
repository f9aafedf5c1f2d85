#!/usr/bin/env bash
# The real program in a notification area on the test display: the icon docks and shows the
# schedule's state, a click hides and shows the window, and the menu's entries start and stop
# the schedule, take a picture and end the program, also while the window is hidden.
set -euo pipefail
exe=$1
source "$(dirname "$0")/../lib/checks.bash"
source "$(dirname "$0")/tray_host.bash"
scratch_program "$exe"
cleanup_also() { stop_tray_host; }
fail_logs=("$work/log")
unset XDG_PICTURES_DIR
ini="$work/bin/Config.ini"
today=$(date +%F)
pictures() { { find "$work/home/Pictures/$today" -name '*.jpg' 2>/dev/null || true; } | wc -l; }
window_shown() {
    [ -n "$(xdotool search --all --onlyvisible --pid "$pid" --name '^Dravin自动' 2>/dev/null)" ]
}
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
# Opens the icon's menu and, once it shows, picks its n-th entry with the keyboard (the menu
# grabs it).
menu_entry() {
    local before
    before=$(windows)
    click_tray_icon "$pid" 3
    within 3 eval '[ "$(windows)" -gt "$before" ]' || fail "the icon's menu did not open"
    sleep 0.2
    xdotool key --repeat "$1" Down
    xdotool key Return
    within 3 eval '[ "$(windows)" -le "$before" ]' || fail "the icon's menu did not close"
}
state_is() { [ "$(tray_icon_state "$pid")" = "$1" ]; }
autocapture_is() { grep -q "^AutoCapture=$1$" "$ini"; }

start_tray_host
"$work/bin/dravin" >"$work/log" 2>&1 &
pid=$!
within 3 window_shown || fail "the window did not show"
wait_for_tray_icon "$pid" || fail "no icon in the notification area"
within 3 state_is running || fail "the icon does not show the running schedule"

# A click hides the window and the next one shows it again, as Ctrl+F3 does.
click_tray_icon "$pid" 1
within 3 eval '! window_shown' || fail "a click on the icon did not hide the window"
click_tray_icon "$pid" 1
within 3 window_shown || fail "a click on the icon did not show the window again"

# 开始/停止定时截屏 (third entry) stops the schedule as the button does, and starts it again.
menu_entry 3
within 3 autocapture_is False || fail "the menu did not stop the schedule"
within 3 state_is stopped || fail "the icon still shows a running schedule"
menu_entry 3
within 3 autocapture_is True || fail "the menu did not start the schedule again"
within 3 state_is running || fail "the icon does not show the schedule running again"

# 手动截屏 (second entry) takes a picture.
before=$(pictures)
menu_entry 2
within 3 eval '[ "$(pictures)" -gt "$before" ]' || fail "手动截屏 took no picture"

# 关闭程序 (sixth entry, after 浏览截图) ends the program, also with the window hidden.
click_tray_icon "$pid" 1
within 3 eval '! window_shown' || fail "the window did not hide"
menu_entry 6
within 3 eval '! kill -0 "$pid" 2>/dev/null' || fail "关闭程序 did not end the program"
wait "$pid" || fail "the program ended with status $?"
pid=""
echo "PASS"
