#!/usr/bin/env bash
# run-session.sh PROGRAM [ARGS...]
# Runs PROGRAM inside a headless GNOME Wayland session made for it alone and tears the session
# down again: a private session bus, PipeWire, WirePlumber, mutter with one 1280 × 720 virtual
# monitor, and the desktop portal with its GNOME back end (started by the bus on demand).
# Everything runs with its own XDG_RUNTIME_DIR and HOME; started as root, as an unprivileged
# user (DRAVIN_SESSION_USER, default nobody: dbus-daemon wants a passwd entry).
#
# Before PROGRAM starts, the permission store gets a screen-cast grant for mutter's monitor, as
# if a user had once picked it and ticked "remember": its restore token is written where the
# program keeps it, and given in DRAVIN_SEEDED_TOKEN. PROGRAM's exit status is the script's.
set -u

program=("$@")
if [ "$(id -u)" = 0 ]; then
    user=${DRAVIN_SESSION_USER:-nobody}
    group=$(id -gn "$user")
    switch=(setpriv --reuid="$user" --regid="$group" --clear-groups)
else
    user=$(id -un)
    group=$(id -gn)
    switch=()
fi
width=1280
height=720
dir=$(mktemp -d /tmp/dravin-gnome-XXXXXX)
rt=$dir/rt
pids=()

log() { printf 'run-session: %s\n' "$*" >&2; }

as_user() { "${switch[@]}" env -i "${session_env[@]}" "$@"; }

start() { # start NAME CMD...: in the background, output in NAME.log
    local name=$1
    shift
    as_user "$@" >"$dir/$name.log" 2>&1 </dev/null &
    pids+=($!)
}

wait_for() { # wait_for SECONDS CMD...: true as soon as CMD succeeds
    local tries=$(($1 * 20))
    shift
    while ! "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ $tries -le 0 ] && return 1
        sleep 0.05
    done
}

has_name() {
    as_user dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'
}

teardown() {
    local i p left
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2>/dev/null; done
    # What the bus started on demand (portals, permission store) carries our runtime folder.
    left=()
    for p in $(ps -o pid= -u "$user"); do
        if { tr "\0" "\n" <"/proc/$p/environ"; } 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$rt"; then
            left+=("$p")
        fi
    done
    [ ${#left[@]} -gt 0 ] && kill "${left[@]}" 2>/dev/null
    for i in $(seq 40); do
        alive=0
        for p in "${pids[@]}" "${left[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
        [ $alive = 0 ] && break
        sleep 0.05
    done
    for p in "${pids[@]}" "${left[@]}"; do kill -9 "$p" 2>/dev/null && log "SIGKILL $p"; done
    wait 2>/dev/null
    if [ "${DRAVIN_KEEP_SESSION:-0}" = 1 ]; then log "logs kept in $dir"; else rm -rf "$dir"; fi
}
trap teardown EXIT

mkdir -p "$rt" "$dir/home/.config" "$dir/portals" "$dir/services"
chmod 0700 "$rt"
# Only these services exist on the private bus; the document portal stays out (it needs
# /dev/fuse), and the .portal files offered are pinned to GNOME's and GTK's.
for s in org.freedesktop.portal.Desktop org.freedesktop.impl.portal.PermissionStore \
    org.freedesktop.impl.portal.desktop.gnome org.freedesktop.impl.portal.desktop.gtk; do
    cp "/usr/share/dbus-1/services/$s.service" "$dir/services/"
done
cp /usr/share/xdg-desktop-portal/portals/gnome.portal /usr/share/xdg-desktop-portal/portals/gtk.portal \
    "$dir/portals/"
cat >"$dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:path=$rt/bus</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$dir/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
chown -R "$user:$group" "$dir"
chmod 0755 "$dir"

session_env=(PATH=/usr/bin:/bin HOME="$dir/home" XDG_RUNTIME_DIR="$rt"
    XDG_CONFIG_HOME="$dir/home/.config" WAYLAND_DISPLAY=wayland-1 XDG_SESSION_TYPE=wayland
    XDG_CURRENT_DESKTOP=GNOME LANG=C.UTF-8 DBUS_SESSION_BUS_ADDRESS="unix:path=$rt/bus"
    XDG_DESKTOP_PORTAL_DIR="$dir/portals" GDK_BACKEND=wayland NO_AT_BRIDGE=1 GTK_A11Y=none
    QT_QPA_PLATFORM=offscreen)

started=$(date +%s.%N)
start dbus dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile
wait_for 5 test -S "$rt/bus" || { log "no session bus"; exit 1; }
start pipewire pipewire
wait_for 5 test -S "$rt/pipewire-0" || { log "no PipeWire; see pipewire.log"; exit 1; }
start wireplumber wireplumber
start mutter mutter --headless --virtual-monitor "${width}x${height}" --wayland --no-x11 \
    --wayland-display wayland-1 --sm-disable
if ! wait_for 15 test -S "$rt/wayland-1" || ! wait_for 10 has_name org.gnome.Mutter.ScreenCast; then
    log "mutter did not come up:"
    tail -20 "$dir/mutter.log" >&2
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
chown -R "$user:$group" "$dir/home/.config/dravin"
log "session up in $(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }') s; monitor $vendor:$product:$serial"

session_env+=(DRAVIN_SEEDED_TOKEN="$token")
timeout -k 5 100 "${switch[@]}" env -i "${session_env[@]}" "${program[@]}"
rc=$?
[ $rc != 0 ] && [ "${DRAVIN_KEEP_SESSION:-0}" != 1 ] && tail -n 5 "$dir"/*.log >&2
exit $rc
