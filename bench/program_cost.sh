#!/usr/bin/env bash
# The running program's CPU per picture at interval 1 against the floor measured on the same
# screen in the same run: for each screen size, an Xvfb covered by bench_capture's detailed
# picture, then bench_capture's bare grab + one-thread encode + write with fsync ("bare in
# sequence", CPU per picture), then the real program capturing every second for SECONDS, its
# user + system CPU over the pictures it wrote in that time. The X server's CPU over the same
# time is printed beside it (the window's repaints and the grabs cost there too).
#   bench/program_cost.sh [BUILD_DIR] [SECONDS] [WxH ...]     (defaults: build/ci 120 1920x1080 3840x2160)
set -euo pipefail
build=$(realpath "${1:-build/ci}")
seconds=${2:-120}
shift $(($# > 2 ? 2 : $#))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1920x1080 3840x2160)
source "$(dirname "$0")/../tests/lib/xvfb.bash"

tick=$(getconf CLK_TCK)
# user + system CPU of a process so far, in clock ticks
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
count_pictures() { find "$1" -name '*.jpg' 2>/dev/null | wc -l; }

work=$(mktemp -d)
xvfb=""
cover=""
pid=""
cleanup() {
    for p in $pid $cover $xvfb; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

printf '%-10s %10s %10s %8s %10s %12s\n' size floor/ms program/ms ratio pictures "X server/ms"
for size in "${sizes[@]}"; do
    xvfb_start --from 130 --size "$size" || { echo "could not start Xvfb at $size" >&2; exit 1; }
    xvfb=$xvfb_pid
    export DISPLAY=$xvfb_display
    "$build/bench/bench_capture" --cover-only >/dev/null 2>&1 &
    cover=$!
    sleep 3

    "$build/bench/bench_capture" --benchmark_filter='^bare in sequence/' \
        --benchmark_out="$work/floor.json" --benchmark_out_format=json >/dev/null 2>&1
    floor=$(python3 -c 'import json,sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
b = [r for r in runs if r.get("aggregate_name") == "median"][0]
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
print("%.2f" % (b["cpu_time"] * scale))' "$work/floor.json")

    home=$work/home-$size
    mkdir -p "$work/bin-$size" "$home"
    cp "$build/bin/dravin" "$work/bin-$size/dravin"
    printf '[Main]\nInterval=1\nSysAutorun=False\n' >"$work/bin-$size/Config.ini"
    HOME=$home XDG_CONFIG_HOME=$home/.config "$work/bin-$size/dravin" >/dev/null 2>&1 &
    pid=$!
    sleep 5 # started, the first pictures taken
    pictures0=$(count_pictures "$home/Pictures")
    cpu0=$(cpu_ticks "$pid")
    x0=$(cpu_ticks "$xvfb")
    sleep "$seconds"
    cpu1=$(cpu_ticks "$pid")
    x1=$(cpu_ticks "$xvfb")
    pictures1=$(count_pictures "$home/Pictures")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=""
    kill "$cover" "$xvfb" 2>/dev/null || true
    wait "$cover" "$xvfb" 2>/dev/null || true
    cover=""
    xvfb=""

    n=$((pictures1 - pictures0))
    awk -v size="$size" -v floor="$floor" -v cpu=$((cpu1 - cpu0)) -v x=$((x1 - x0)) -v n="$n" \
        -v tick="$tick" 'BEGIN {
            per = n > 0 ? cpu * 1000 / tick / n : 0
            xper = n > 0 ? x * 1000 / tick / n : 0
            printf "%-10s %10.2f %10.2f %8.2f %10d %12.2f\n", size, floor, per, per / floor, n, xper
        }'
done
