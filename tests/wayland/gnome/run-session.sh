#!/usr/bin/env bash
# run-session.sh PROGRAM [ARGS...]
# Runs PROGRAM inside a headless GNOME Wayland session made for it alone and tears the session
# down again: a private session bus, PipeWire, WirePlumber, mutter with one 1280 × 720 virtual
# monitor, and the desktop portal with its GNOME back end (started by the bus on demand).
# The session is tests/lib/session.sh's: its own XDG_RUNTIME_DIR and HOME; started as root, as
# an unprivileged user (DRAVIN_SESSION_USER, default nobody: dbus-daemon wants a passwd entry).
#
# Before PROGRAM starts, the permission store gets a screen-cast grant for mutter's monitor, as
# if a user had once picked it and ticked "remember": its restore token is written where the
# program keeps it, and given in DRAVIN_SEEDED_TOKEN. PROGRAM's exit status is the script's.
# PROGRAM is stopped after DRAVIN_SESSION_TIMEOUT seconds (default 100).
set -u
lib=$(cd "$(dirname "$0")/../../lib" && pwd)
source "$lib/session.sh"
source "$lib/checks.bash"

program=("$@")
width=1280
height=720
dir=$(mktemp -d /tmp/dravin-gnome-XXXXXX)

log() { printf 'run-session: %s\n' "$*" >&2; }
as_user() { session_run "$dir" --as-user -- "$@"; }
has_name() {
    as_user dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

teardown() {
    log "$(session_stop "$dir")"
    if [ "${DRAVIN_KEEP_SESSION:-0}" = 1 ]; then log "logs kept in $dir"; else rm -rf "$dir"; fi
}
trap teardown EXIT

mkdir -p "$dir/portals" "$dir/services"
# Only these services exist on the private bus; the document portal stays out (it needs
# /dev/fuse), and the .portal files offered are pinned to GNOME's and GTK's.
for s in org.freedesktop.portal.Desktop org.freedesktop.impl.portal.PermissionStore \
    org.freedesktop.impl.portal.desktop.gnome org.freedesktop.impl.portal.desktop.gtk; do
    cp "/usr/share/dbus-1/services/$s.service" "$dir/services/"
done
cp /usr/share/xdg-desktop-portal/portals/gnome.portal /usr/share/xdg-desktop-portal/portals/gtk.portal \
    "$dir/portals/"

# PipeWire and WirePlumber come up first, in the session's environment, their output in logs
# of their own; then mutter, whose output is the session's compositor log.
started=$(date +%s.%N)
# shellcheck disable=SC2016 # expanded by the session's shell
if ! session_start "$dir" --wait 15 --env XDG_CURRENT_DESKTOP=GNOME \
    --env XDG_DESKTOP_PORTAL_DIR="$dir/portals" --env GDK_BACKEND=wayland --env GTK_A11Y=none \
    --env QT_QPA_PLATFORM=offscreen -- bash -c '
        pipewire >"$0/pipewire.log" 2>&1 &
        for _ in $(seq 1 100); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.05; done
        wireplumber >"$0/wireplumber.log" 2>&1 &
        exec mutter --headless --virtual-monitor "$1" --wayland --no-x11 \
            --wayland-display wayland-1 --sm-disable' "$dir" "${width}x${height}" >/dev/null; then
    log "mutter did not come up"
    exit 1
fi
rt=$(cat "$dir/runtime")
[ -S "$rt/pipewire-0" ] || { log "no PipeWire; see pipewire.log"; exit 1; }
if ! within --every 0.05 10 has_name org.gnome.Mutter.ScreenCast; then
    log "mutter did not come up:"
    tail -20 "$dir/compositor.log" >&2
    exit 1
fi

# The grant: xdg-desktop-portal-gnome's restore data names the monitor by vendor, product and
# serial, as mutter reports them.
state=$(as_user gdbus call --session --dest org.gnome.Mutter.DisplayConfig \
    --object-path /org/gnome/Mutter/DisplayConfig --method org.gnome.Mutter.DisplayConfig.GetCurrentState)
spec=$(grep -o "(('[^']*', '[^']*', '[^']*', '[^']*')" <<<"$state" | head -1)
IFS='|' read -r _ vendor product serial <<<"$(sed -E "s/^\(\('([^']*)', '([^']*)', '([^']*)', '([^']*)'\)$/\1|\2|\3|\4/" <<<"$spec")"
token=$(cat /proc/sys/kernel/random/uuid)
now=$(($(date +%s) * 1000000))
if ! as_user gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
    --object-path /org/freedesktop/impl/portal/PermissionStore \
    --method org.freedesktop.impl.portal.PermissionStore.Set screencast true "$token" "{'': ['yes']}" \
    "<('GNOME', uint32 1, <(int64 $now, int64 $now, [(uint32 0, uint32 1, <'$vendor:$product:$serial'>)])>)>" \
    >/dev/null; then
    log "could not seed the permission store"
    exit 1
fi
mkdir -p "$dir/home/.config/dravin"
printf '%s\n' "$token" >"$dir/home/.config/dravin/screencast-restore-token"
chown -R "$(session_user):" "$dir/home/.config/dravin"
log "session up in $(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }') s; monitor $vendor:$product:$serial"

timeout -k 5 "${DRAVIN_SESSION_TIMEOUT:-100}" "$lib/session.sh" run "$dir" --as-user -- env DRAVIN_SEEDED_TOKEN="$token" \
    "${program[@]}"
rc=$?
[ $rc != 0 ] && [ "${DRAVIN_KEEP_SESSION:-0}" != 1 ] && tail -n 5 "$dir"/*.log >&2
exit $rc
