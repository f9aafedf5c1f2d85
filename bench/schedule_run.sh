#!/usr/bin/env bash
# A real run of the program at interval 1 on its own Xvfb. Prints how far each picture's write
# time lies from the time its name gives (maximum and median), and the resident memory at the
# start, after 60 s and at the end.
# usage: bench/schedule_run.sh <path to dravin> [seconds, default 600]
set -euo pipefail
exe=$(realpath "$1")
seconds=${2:-600}
source "$(dirname "$0")/../tests/lib/xvfb.bash"
work=$(mktemp -d)
xvfb_start --from 120 || { echo "could not start Xvfb" >&2; exit 1; }
xvfb=$xvfb_pid
pid=""
cleanup() {
    [ -n "$pid" ] && { kill "$pid" 2>/dev/null || true; }
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$xvfb_display HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$work/bin" "$HOME"
cp "$exe" "$work/bin/dravin"
printf '[Main]\nInterval=1\nSysAutorun=False\n' >"$work/bin/Config.ini"

rss() { awk '/VmRSS/ {print $2 " kB"}' "/proc/$pid/status"; }
"$work/bin/dravin" >/dev/null 2>&1 &
pid=$!
sleep 2
echo "RSS at start:   $(rss)"
started=$(date +%s)
while [ $(($(date +%s) - started)) -lt "$seconds" ]; do
    sleep 5
    if [ $(($(date +%s) - started)) -ge 60 ] && [ -z "${at60:-}" ]; then
        at60=$(rss)
        echo "RSS after 60 s: $at60"
    fi
done
echo "RSS at the end: $(rss)"
kill "$pid"
pid=""

# Each picture: its modification time (when the rename landed) against the time its name says.
find "$work/home/Pictures" -name '*.jpg' -printf '%h %f %T@\n' | while read -r folder name written; do
    day=$(basename "$folder")
    clock=${name%.jpg}
    clock=${clock//：/:}
    nominal=$(date -d "$day $clock" +%s)
    echo "$written $nominal"
done | awk '{ d = $1 - $2; if (d < 0) d = -d; printf "%.3f\n", d }' | sort -n | awk '
    { v[NR] = $1 }
    END {
        printf "pictures: %d\n", NR
        printf "write time minus name: minimum %.3f s, median %.3f s, maximum %.3f s\n", v[1], v[int((NR + 1) / 2)], v[NR]
    }'
