#!/usr/bin/env bash
# The running program's CPU per picture at interval 1 against the floor measured on the same
# screen in the same run: for each screen size, an Xvfb covered by bench_capture's detailed
# picture, then ROUNDS rounds of: bench_capture's bare grab + one-thread encode + write with
# fsync into a new file once a second for SECONDS (--paced-floor, CPU per picture), then the
# real program capturing every second for SECONDS, its user + system CPU over the pictures it
# wrote in that time, once with its window shown and once hidden (Ctrl+F3, as a user leaves it
# running). The writer's share varies from minute to minute with the page cache and the disk,
# the floor's too, so each round sets the program against the floor taken just before it, and
# the median of the rounds' ratios is printed last. Its window thread's share (from schedstat)
# and the X server's CPU over the same time are printed beside it (the window's repaints and
# the grabs cost there too).
#   bench/program_cost.sh [BUILD_DIR] [SECONDS] [ROUNDS] [WxH ...]
#   (defaults: build/ci 40 3 1920x1080 3840x2160)
set -euo pipefail
build=$(realpath "${1:-build/ci}")
seconds=${2:-40}
rounds=${3:-3}
shift $(($# > 3 ? 3 : $#))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1920x1080 3840x2160)
source "$(dirname "$0")/../tests/lib/xvfb.bash"

tick=$(getconf CLK_TCK)
# user + system CPU of a process so far, in clock ticks
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# on-CPU time of one thread so far, in nanoseconds (finer than the clock ticks)
thread_ns() { awk '{ print $1 }' "/proc/$1/task/$2/schedstat"; }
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

printf '%-17s %6s %9s %10s %8s %9s %9s %12s\n' size round floor/ms program/ms ratio window/ms pictures "X server/ms"
for size in "${sizes[@]}"; do
    xvfb_start --from 130 --size "$size" || { echo "could not start Xvfb at $size" >&2; exit 1; }
    xvfb=$xvfb_pid
    export DISPLAY=$xvfb_display
    "$build/bench/bench_capture" --cover-only >/dev/null 2>&1 &
    cover=$!
    sleep 3
    mkdir -p "$work/bin-$size"
    cp "$build/bin/dravin" "$work/bin-$size/dravin"
    : >"$work/ratios-$size"

    for round in $(seq 1 "$rounds"); do
        floor=$("$build/bench/bench_capture" --paced-floor "$seconds" 2>/dev/null |
            awk '/^paced floor:/ { print $3 }')
        for window in shown hidden; do
            home=$work/home-$size-$round-$window
            mkdir -p "$home"
            # A first start each time, into this run's home.
            printf '[Main]\nInterval=1\nSysAutorun=False\n' >"$work/bin-$size/Config.ini"
            HOME=$home XDG_CONFIG_HOME=$home/.config "$work/bin-$size/dravin" >/dev/null 2>&1 &
            pid=$!
            sleep 3
            [ "$window" = shown ] || xdotool key ctrl+F3
            sleep 2 # started, the first pictures taken
            pictures0=$(count_pictures "$home/Pictures")
            cpu0=$(cpu_ticks "$pid")
            main0=$(thread_ns "$pid" "$pid")
            x0=$(cpu_ticks "$xvfb")
            sleep "$seconds"
            cpu1=$(cpu_ticks "$pid")
            main1=$(thread_ns "$pid" "$pid")
            x1=$(cpu_ticks "$xvfb")
            pictures1=$(count_pictures "$home/Pictures")
            kill "$pid"
            wait "$pid" 2>/dev/null || true
            pid=""
            rm -rf "$home"

            n=$((pictures1 - pictures0))
            awk -v size="$size $window" -v round="$round" -v floor="$floor" \
                -v cpu=$((cpu1 - cpu0)) -v main=$((main1 - main0)) -v x=$((x1 - x0)) \
                -v n="$n" -v tick="$tick" 'BEGIN {
                    per = n > 0 ? cpu * 1000 / tick / n : 0
                    mper = n > 0 ? main / 1e6 / n : 0
                    xper = n > 0 ? x * 1000 / tick / n : 0
                    printf "%-17s %6d %9.2f %10.2f %8.2f %9.2f %9d %12.2f\n", size, round, floor, per, per / floor, mper, n, xper
                }' | tee -a "$work/ratios-$size"
        done
    done
    for window in shown hidden; do
        awk -v w="$window" '$2 == w { print $6 }' "$work/ratios-$size" | sort -n |
            awk -v size="$size $window" '{ r[NR] = $1 } END {
                printf "%-17s median ratio %.2f of %d rounds\n", size, r[int((NR + 1) / 2)], NR
            }'
    done
    kill "$cover" "$xvfb" 2>/dev/null || true
    wait "$cover" "$xvfb" 2>/dev/null || true
    cover=""
    xvfb=""
done
