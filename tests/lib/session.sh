#!/usr/bin/env bash
# A headless desktop session for tests: a private D-Bus session bus and a compositor, run as an
# unprivileged user (DRAVIN_SESSION_USER, default nobody, when started by root: compositors
# refuse root, dbus-daemon needs a passwd entry), in a session id of their own, with their own
# runtime folder and HOME.
#
#   session.sh start DIR [--socket NAME] [--wait SECONDS] [--env VAR=VALUE]... -- COMPOSITOR...
#       Starts the bus, then COMPOSITOR (with the session's environment and any --env), waits
#       until the Wayland socket NAME (default wayland-1) exists and writes DIR/env.
#   session.sh run DIR [--as-user] -- COMMAND...
#       Runs COMMAND with the session's environment; as the session's user with --as-user.
#       Without DIR/env (no session started) it just runs COMMAND.
#   session.sh stop DIR
#       Ends every process of the session, found by pid (its session id, or its runtime folder
#       in their environment), and removes the runtime folder.
#
# DIR holds: env (VAR=VALUE lines), home/, services/ (D-Bus service files: put them there
# before start), bus.conf, sid, runtime (the runtime folder's path, under /tmp to keep socket
# paths short), dbus.log, compositor.log.
# Sourced, it defines session_start, session_run, session_stop and session_user, and the parts
# they are made of: bus_config (a private bus's configuration) and session_sweep (ending what
# a runtime folder's processes left).
set -uo pipefail

session_self=$(readlink -f "${BASH_SOURCE[0]}")

session_user() {
    if [ "$(id -u)" = 0 ]; then echo "${DRAVIN_SESSION_USER:-nobody}"; else id -un; fi
}

# bus_config FILE ADDRESS [SERVICEDIR]: a session bus that listens on ADDRESS, lets every
# client own and see every name, and starts the services of SERVICEDIR (none without it).
bus_config() {
    local services=""
    [ -n "${3:-}" ] && services="
  <servicedir>$3</servicedir>"
    cat >"$1" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>$2</listen>
  <auth>EXTERNAL</auth>$services
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
}

# The command prefix that runs as the session's user with exactly the environment that follows.
session_user_prefix() {
    local user
    user=$(session_user)
    if [ "$(id -u)" = 0 ]; then
        echo setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups env -i
    else
        echo env -i
    fi
}

session_as_user() {
    local prefix
    read -ra prefix <<<"$(session_user_prefix)"
    "${prefix[@]}" "$@"
}

session_start() {
    local dir socket=wayland-1 wait=10 extra=()
    dir=$(readlink -m "$1")
    shift
    while [ $# -gt 0 ]; do
        case $1 in
            --socket) socket=$2; shift 2 ;;
            --wait) wait=$2; shift 2 ;;
            --env) extra+=("$2"); shift 2 ;;
            --) shift; break ;;
            *) echo "session.sh: unknown option $1" >&2; return 2 ;;
        esac
    done
    [ $# -gt 0 ] || { echo "session.sh: no compositor command" >&2; return 2; }
    [ -f "$dir/sid" ] && session_stop "$dir" >/dev/null
    local user rt
    user=$(session_user)
    mkdir -p "$dir/home/.config" "$dir/services"
    rm -f "$dir/env" "$dir/sid"
    rt=$(mktemp -d /tmp/dravin-session-XXXXXX)
    chmod 0700 "$rt"
    echo "$rt" >"$dir/runtime"
    bus_config "$dir/bus.conf" "unix:path=$rt/bus" "$dir/services"
    local env=(PATH=/usr/local/bin:/usr/bin:/bin HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config"
        XDG_RUNTIME_DIR="$rt" WAYLAND_DISPLAY="$socket" XDG_SESSION_TYPE=wayland LANG=C.UTF-8
        DBUS_SESSION_BUS_ADDRESS="unix:path=$rt/bus" NO_AT_BRIDGE=1 "${extra[@]}")
    chown -R "$user:" "$dir" "$rt"
    local t0=$EPOCHREALTIME
    session_as_user "${env[@]}" setsid bash "$session_self" __launch "$dir" -- "$@" </dev/null \
        >/dev/null 2>&1 &
    local launcher=$!
    local deadline=$((${EPOCHREALTIME/./} + wait * 1000000))
    until [ -S "$rt/$socket" ]; do
        if ! kill -0 "$launcher" 2>/dev/null || [ "${EPOCHREALTIME/./}" -gt "$deadline" ]; then
            echo "session.sh: no socket $rt/$socket after ${wait}s; compositor log:" >&2
            tail -n 20 "$dir/compositor.log" >&2 2>/dev/null
            session_stop "$dir" >/dev/null
            return 1
        fi
        sleep 0.05
    done
    printf '%s\n' "${env[@]}" >"$dir/env"
    echo "session up in $(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }') s: $rt/$socket"
}

# Inside the new session id, as the user: the bus, then the compositor.
session_launch() {
    local dir=$1
    shift 2
    ps -o sid= -p $$ | tr -d ' ' >"$dir/sid"
    dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile >"$dir/dbus.log" 2>&1 &
    local i
    for i in $(seq 1 100); do
        [ -S "$XDG_RUNTIME_DIR/bus" ] && break
        sleep 0.05
    done
    "$@" >"$dir/compositor.log" 2>&1 &
    wait
}

session_run() {
    local dir as_user=0
    dir=$(readlink -m "$1")
    shift
    while [ $# -gt 0 ]; do
        case $1 in
            --as-user) as_user=1; shift ;;
            --) shift; break ;;
            *) break ;;
        esac
    done
    # Executed as a script, the command takes this process's place, so that its pid is the
    # caller's to stop.
    local prefix=()
    [ -n "${SESSION_EXEC:-}" ] && prefix=(exec)
    if [ ! -f "$dir/env" ]; then
        "${prefix[@]}" "$@"
        return
    fi
    local env=() user=()
    mapfile -t env <"$dir/env"
    if [ $as_user = 1 ]; then
        read -ra user <<<"$(session_user_prefix)"
        "${prefix[@]}" "${user[@]}" "${env[@]}" "$@"
    else
        "${prefix[@]}" env "${env[@]}" "$@"
    fi
}

# session_sweep RUNTIME [PID...]: ends the PIDs and every process of the session's user that
# carries RUNTIME as its XDG_RUNTIME_DIR (what the bus started on demand: portals, the
# permission store), SIGKILL for what is left after three seconds, and says what it ended.
session_sweep() {
    local rt=$1 pids p
    shift
    pids="$*"
    if [ -n "$rt" ]; then
        for p in $(ps -o pid= -u "$(session_user)"); do
            [ "$p" = $$ ] && continue
            tr '\0' '\n' 2>/dev/null <"/proc/$p/environ" | grep -qxF "XDG_RUNTIME_DIR=$rt" &&
                pids="$pids $p"
        done
    fi
    pids=$(printf '%s\n' $pids | sort -un | tr '\n' ' ')
    pids=$(echo $pids)
    local names="" hard=0
    if [ -n "$pids" ]; then
        names=$(for p in $pids; do cat "/proc/$p/comm" 2>/dev/null; done | sort | uniq -c |
            awk '{ printf "%s%s x%s", (NR > 1 ? ", " : ""), $2, $1 }')
        kill $pids 2>/dev/null
        for _ in $(seq 1 30); do
            local alive=0
            for p in $pids; do
                case $(ps -o stat= -p "$p" 2>/dev/null) in "" | Z*) ;; *) alive=1 ;; esac
            done
            [ $alive = 0 ] && break
            sleep 0.1
        done
        for p in $pids; do
            case $(ps -o stat= -p "$p" 2>/dev/null) in
                "" | Z*) ;;
                *) kill -9 "$p" 2>/dev/null && hard=$((hard + 1)) ;;
            esac
        done
    fi
    echo "$(echo $pids | wc -w) processes ended ($names; $hard needed SIGKILL)"
}

session_stop() {
    local dir sid rt pids=""
    dir=$(readlink -m "$1")
    sid=$(cat "$dir/sid" 2>/dev/null)
    rt=$(cat "$dir/runtime" 2>/dev/null)
    if [ -n "$sid" ]; then
        pids=$(ps -eo pid=,sid= | awk -v s="$sid" '$2 == s { print $1 }')
    fi
    # shellcheck disable=SC2086 # one word a pid
    echo "session stopped: $(session_sweep "$rt" $pids)"
    [ -n "$rt" ] && rm -rf "$rt"
    rm -f "$dir/env" "$dir/sid" "$dir/runtime"
    return 0
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    action=${1:-}
    shift || true
    case $action in
        start) session_start "$@" ;;
        run) SESSION_EXEC=1 session_run "$@" ;;
        stop) session_stop "$@" ;;
        __launch) session_launch "$@" ;;
        *) echo "usage: session.sh start|run|stop DIR ..." >&2; exit 2 ;;
    esac
fi
