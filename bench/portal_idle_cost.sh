#!/usr/bin/env bash
# What the portal route costs the machine between pictures: total CPU of the compositor (mutter),
# PipeWire and WirePlumber, and of the program, over SECONDS at Interval=60 on a headless GNOME
# session, against the same session without the program. Two screens: a still one, and one
# with a window that animates all the time (bench_animated_window). The program runs as it
# ships (the stream rests between pictures), with its window shown and then hidden
# (--toggle), and with the stream kept running (DRAVIN_PORTAL_STAY_AWAKE=1), the way it worked
# before it rested. Each run's pictures are counted, and the program's log is kept beside it.
#   bench/portal_idle_cost.sh [BUILD_DIR] [SECONDS] [still|animating ...]
#   (defaults: build/ci 60 still animating)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --inside ]; then
    # Inside run-session.sh, as the session's user.
    build=$2 seconds=$3 scene=$4
    tick=$(getconf CLK_TCK)
    # The processes of this session (the same user may run other sessions beside it): mutter
    # by its runtime folder, PipeWire and WirePlumber by mutter's session id (their environment
    # cannot be read).
    mutter=""
    for p in $(pgrep -u "$(id -u)" -x mutter); do
        if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"; then
            mutter=$p
        fi
    done
    [ -n "$mutter" ] || { echo "no mutter in this session" >&2; exit 1; }
    sid=$(ps -o sid= -p "$mutter" | tr -d ' ')
    pipewire=$(ps -eo pid=,sid=,comm= | awk -v s="$sid" '$2 == s && ($3 == "pipewire" || $3 == "wireplumber") { print $1 }' | tr '\n' ' ')
    [ -n "$pipewire" ] || { echo "no PipeWire in this session" >&2; exit 1; }
    # user + system CPU of the processes so far, in clock ticks
    cpu_ticks() {
        local sum=0 p
        for p in "$@"; do
            sum=$((sum + $(awk '{ print $14 + $15 }' "/proc/$p/stat" 2>/dev/null || echo 0)))
        done
        echo "$sum"
    }
    percent() { awk -v t="$1" -v hz="$tick" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }'; }

    pids=()
    cleanup() {
        for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
        wait 2>/dev/null || true
    }
    trap cleanup EXIT
    if [ "$scene" = animating ]; then
        QT_QPA_PLATFORM=wayland "$build/bench/bench_animated_window" 640x480 >/dev/null 2>&1 &
        pids+=($!)
        sleep 3
    fi

    # One measurement: the session's and (when given) the program's CPU over SECONDS, in % of
    # one core.
    measure() {
        local label=$1 program=${2:-} m0 p0 d0=0 m1 p1 d1=0
        # shellcheck disable=SC2086 # one word a pid
        m0=$(cpu_ticks $mutter) p0=$(cpu_ticks $pipewire)
        [ -n "$program" ] && d0=$(cpu_ticks "$program")
        sleep "$seconds"
        # shellcheck disable=SC2086
        m1=$(cpu_ticks $mutter) p1=$(cpu_ticks $pipewire)
        [ -n "$program" ] && d1=$(cpu_ticks "$program")
        printf '%-10s %-20s %8s %8s %8s %8s\n' "$scene" "$label" "$(percent $((m1 - m0)))" \
            "$(percent $((p1 - p0)))" "$(percent $((d1 - d0)))" \
            "$(percent $((m1 - m0 + p1 - p0 + d1 - d0)))"
    }

    mkdir -p "$HOME/Pictures"
    printf '%-10s %-20s %8s %8s %8s %8s   (%% of a core)\n' screen run mutter pw+wp program total
    measure "without the program"
    for run in rests:shown rests:hidden awake:shown awake:hidden; do
        # One home for all runs: the grant's token is renewed at each session.
        bin=$HOME/run-${run/:/-}
        rm -rf "$bin"
        mkdir -p "$bin"
        cp "$build/bin/dravin" "$bin/dravin"
        printf '[Main]\nInterval=60\nSysAutorun=False\n' >"$bin/Config.ini"
        awake=0
        [ "${run%%:*}" = awake ] && awake=1
        before=$(find "$HOME/Pictures" -name '*.jpg' 2>/dev/null | wc -l)
        DRAVIN_PORTAL_STAY_AWAKE=$awake QT_QPA_PLATFORM=wayland "$bin/dravin" >"$bin/log" 2>&1 &
        program=$!
        pids+=("$program")
        sleep 8 # the window, the portal session, the first frame
        if [ "${run#*:}" = hidden ]; then
            QT_QPA_PLATFORM=wayland "$bin/dravin" --toggle >/dev/null 2>&1 || true
            sleep 2
        fi
        measure "$run" "$program"
        kill "$program" 2>/dev/null || true
        wait "$program" 2>/dev/null || true
        after=$(find "$HOME/Pictures" -name '*.jpg' 2>/dev/null | wc -l)
        echo "  $((after - before)) picture(s) in that run"
        sleep 3
    done
    exit 0
fi

build=$(realpath "${1:-build/ci}")
seconds=${2:-60}
shift $(($# > 2 ? 2 : $#))
scenes=("$@")
[ ${#scenes[@]} -gt 0 ] || scenes=(still animating)
for scene in "${scenes[@]}"; do
    DRAVIN_SESSION_TIMEOUT=$((5 * seconds + 100)) "$here/../tests/wayland/gnome/run-session.sh" \
        bash "$here/portal_idle_cost.sh" --inside "$build" "$seconds" "$scene"
done
