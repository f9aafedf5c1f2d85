#!/usr/bin/env bash
# start <dir>: starts Xvfb on a free display, records the display name in <dir>/display.
# stop <dir>: stops the Xvfb started there.
set -euo pipefail
action=$1
dir=$2
mkdir -p "$dir"
case "$action" in
start)
    if [ -f "$dir/pid" ] && kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
        kill "$(cat "$dir/pid")" 2>/dev/null || true
        sleep 0.2
    fi
    for n in $(seq 91 160); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
            # -noreset: otherwise the server forgets grabs and state when the last client leaves.
            setsid Xvfb ":$n" -screen 0 1920x1080x24 -noreset -nolisten tcp \
                </dev/null >"$dir/xvfb.log" 2>&1 &
            echo $! >"$dir/pid"
            for _ in $(seq 1 100); do
                if [ -e "/tmp/.X11-unix/X$n" ]; then
                    echo ":$n" >"$dir/display"
                    echo "Xvfb on :$n"
                    exit 0
                fi
                if ! kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
                    break
                fi
                sleep 0.05
            done
        fi
    done
    echo "could not start Xvfb (see $dir/xvfb.log)" >&2
    exit 1
    ;;
stop)
    if [ -f "$dir/pid" ]; then
        kill "$(cat "$dir/pid")" 2>/dev/null || true
        rm -f "$dir/pid" "$dir/display"
    fi
    ;;
esac
