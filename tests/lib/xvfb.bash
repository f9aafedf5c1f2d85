# Sourced wherever a virtual X display is needed (the test fixture, scripts/run.sh, the
# benchmarks).
#
# xvfb_start [--from N] [--size WxH] [--log FILE] [--detach]
#     Starts Xvfb on the first display from :N on (default 90) that no server holds, waits for
#     its socket and sets xvfb_display (":N") and xvfb_pid; false when none would start. A
#     display that another start takes at the same moment makes the new server end at once:
#     the next one is tried. --detach starts it in a session of its own, so that it outlives
#     whoever started it; otherwise it ends with the caller's process group (Ctrl+C).
xvfb_start() {
    local from=90 size=1920x1080 log=/dev/null detach=()
    while [ $# -gt 0 ]; do
        case $1 in
            --from) from=$2; shift 2 ;;
            --size) size=$2; shift 2 ;;
            --log) log=$2; shift 2 ;;
            --detach) detach=(setsid); shift ;;
            *) echo "xvfb_start: unknown option $1" >&2; return 2 ;;
        esac
    done
    local n
    xvfb_display=""
    xvfb_pid=""
    for ((n = from; n < from + 70; n++)); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        # -noreset: otherwise the server forgets grabs and state when the last client leaves.
        "${detach[@]}" Xvfb ":$n" -screen 0 "${size}x24" -noreset -nolisten tcp \
            </dev/null >"$log" 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 1 100); do
            if [ -e "/tmp/.X11-unix/X$n" ]; then
                xvfb_display=":$n"
                return 0
            fi
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.05
        done
        kill "$xvfb_pid" 2>/dev/null
    done
    xvfb_pid=""
    return 1
}
