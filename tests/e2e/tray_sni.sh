#!/usr/bin/env bash
# The real program under a StatusNotifier host on a bus of its own, as on sway, whose panel
# reads no exported menu and asks for it with ContextMenu on a right click: the menu opens and
# its entries work. The same five entries are exported as a D-Bus menu for hosts that draw it.
set -euo pipefail
exe=$1
host=${DRAVIN_SNI_HOST:?DRAVIN_SNI_HOST names the StatusNotifier host}
source "$(dirname "$0")/../lib/checks.bash"
scratch_program "$exe"
fail_logs=("$work/log")
host_pid=""
bus_pid=""
cleanup_also() {
    for p in "$host_pid" "$bus_pid"; do
        if [ -n "$p" ]; then
            kill "$p" 2>/dev/null || true
        fi
    done
    wait 2>/dev/null || true
}
unset XDG_PICTURES_DIR
ini="$work/bin/Config.ini"

DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --session --fork --nopidfile --print-address=1 \
    --print-pid=3 3>"$work/bus.pid")
export DBUS_SESSION_BUS_ADDRESS
bus_pid=$(cat "$work/bus.pid")

"$host" >"$work/host" 2>&1 &
host_pid=$!
within 5 grep -q '^ready$' "$work/host" || fail "the host did not start: $(cat "$work/host")"

"$work/bin/dravin" >"$work/log" 2>&1 &
pid=$!
within 5 grep -q '^item ' "$work/host" || fail "no item registered with the host"
read -r _ service path < <(grep '^item ' "$work/host" | head -1)

# The exported menu holds the five entries.
menu=$(gdbus call --session --dest "$service" --object-path "$path" \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem Menu |
    sed -n "s/.*objectpath '\([^']*\)'.*/\1/p")
[ -n "$menu" ] || fail "the item names no menu"
layout=$(gdbus call --session --dest "$service" --object-path "$menu" \
    --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]')
for label in 显示/隐藏主界面 手动截屏 开始/停止定时截屏 打开今天目录 关闭程序; do
    grep -qF "$label" <<<"$layout" || fail "the exported menu lacks $label: $layout"
done

windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
within 5 eval '[ "$(windows)" -ge 1 ]' || fail "the window did not show"
sleep 0.5
before=$(windows)
gdbus call --session --dest "$service" --object-path "$path" \
    --method org.kde.StatusNotifierItem.ContextMenu 600 400 >/dev/null
within 5 eval '[ "$(windows)" -gt "$before" ]' || fail "ContextMenu opened no menu"
sleep 0.2
# 开始/停止定时截屏, the third entry, stops the schedule.
xdotool key --repeat 3 Down
xdotool key Return
within 5 grep -q '^AutoCapture=False$' "$ini" || fail "the menu's entry did not stop the schedule"
within 5 eval '[ "$(windows)" -le "$before" ]' || fail "the menu did not close"
echo "PASS"
