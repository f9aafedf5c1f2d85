#!/usr/bin/env bash
# start <dir>: starts Xvfb on a free display, records the display name in <dir>/display.
# stop <dir>: stops the Xvfb started there.
set -euo pipefail
source "$(dirname "$0")/lib/xvfb.bash"
action=$1
dir=$2
mkdir -p "$dir"
case "$action" in
start)
    if [ -f "$dir/pid" ] && kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
        kill "$(cat "$dir/pid")" 2>/dev/null || true
        sleep 0.2
    fi
    # In a session of its own: it outlives this script, up to the fixture's stop.
    if ! xvfb_start --from 91 --log "$dir/xvfb.log" --detach; then
        echo "could not start Xvfb (see $dir/xvfb.log)" >&2
        exit 1
    fi
    echo "$xvfb_pid" >"$dir/pid"
    echo "$xvfb_display" >"$dir/display"
    echo "Xvfb on $xvfb_display"
    ;;
stop)
    if [ -f "$dir/pid" ]; then
        kill "$(cat "$dir/pid")" 2>/dev/null || true
        rm -f "$dir/pid" "$dir/display"
    fi
    ;;
esac
