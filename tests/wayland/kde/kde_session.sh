#!/usr/bin/env bash
# kde_session.sh COMMAND [ARG...]
# Runs COMMAND inside a headless KWin session of its own: a private session bus that offers
# only the desktop portal with KDE's back end (which has GlobalShortcuts), KWin drawing without
# a GPU on a 1280x720 virtual output with Xwayland, and its global-shortcut service. COMMAND
# gets WAYLAND_DISPLAY, DISPLAY (Xwayland) and the bus; the session and everything started in
# it are gone afterwards. Exits with COMMAND's status.
set -euo pipefail
root=$(mktemp -d /tmp/dravin-kde-XXXXXX)
rt=$root/rt
mkdir -m 0700 "$rt"
mkdir -p "$root/home/.config" "$root/services" "$root/portals"
started=()

# Everything of this session, by pid: what this script started and whatever those started
# (the bus starts the portals), found by the session's runtime folder in their environment.
sweep() {
    local pids=() p
    for p in /proc/[0-9]*; do
        if { tr "\0" "\n" <"$p/environ"; } 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$rt"; then
            pids+=("${p#/proc/}")
        fi
    done
    pids+=("${started[@]}")
    [ ${#pids[@]} -gt 0 ] && kill "${pids[@]}" 2>/dev/null || true
    for _ in $(seq 1 30); do
        local alive=0
        for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
        [ $alive = 0 ] && break
        sleep 0.1
    done
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
    rm -rf "$root"
}
trap sweep EXIT
fail() {
    echo "FAIL: $*" >&2
    for log in "$root"/*.log; do
        [ -s "$log" ] && { echo "--- $log" >&2; tail -20 "$log" >&2; }
    done
    exit 1
}
within() { # SECONDS COMMAND...: waits for the command to succeed
    local end=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.05
    done
}

for required in kwin_wayland dbus-daemon /usr/libexec/xdg-desktop-portal; do
    command -v "$required" >/dev/null || fail "$required is not installed (scripts/deps/wayland-kde.sh)"
done
# Only these services on the bus; the document portal (it needs FUSE) and the rest stay out.
for service in org.freedesktop.portal.Desktop org.freedesktop.impl.portal.PermissionStore \
    org.freedesktop.impl.portal.desktop.kde; do
    cp "/usr/share/dbus-1/services/$service.service" "$root/services/"
done
cp /usr/share/xdg-desktop-portal/portals/kde.portal "$root/portals/"
cat >"$root/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$rt/bus</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$root/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

# KWin keeps Ctrl+F1 … F4 for switching desktops; a user who gives Dravin its usual keys frees
# F3 and F4 in the shortcut settings, which write this.
cat >"$root/home/.config/kglobalshortcutsrc" <<CONF
[kwin]
Switch to Desktop 3=none,Ctrl+F3,Switch to Desktop 3
Switch to Desktop 4=none,Ctrl+F4,Switch to Desktop 4
CONF

unset DISPLAY
export HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" XDG_RUNTIME_DIR="$rt"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$rt/bus" XDG_DESKTOP_PORTAL_DIR="$root/portals"
export WAYLAND_DISPLAY=wayland-1 XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE
export KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 LANG=C.UTF-8

dbus-daemon --config-file="$root/bus.conf" --nofork --nopidfile >"$root/dbus.log" 2>&1 &
started+=($!)
within 5 test -S "$rt/bus" || fail "the session bus did not start"

# A copy without the file capabilities of the installed binary, which a container refuses.
cp "$(command -v kwin_wayland)" "$root/kwin_wayland"
# QPainter drawing (no GPU); the tests may use the fake-input protocol without a desktop file.
# KWin starts the last command once Xwayland is up, with DISPLAY set: it writes that down.
KWIN_COMPOSE=Q KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 QT_QPA_PLATFORM= \
    "$root/kwin_wayland" --virtual --no-lockscreen --xwayland --socket wayland-1 \
    --width 1280 --height 720 \
    "sh -c 'echo \$DISPLAY >$root/display; exec sleep 3600'" >"$root/kwin.log" 2>&1 &
started+=($!)
has_name() {
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q true
}
within 20 test -S "$rt/wayland-1" || fail "KWin did not start"
within 10 has_name org.kde.kglobalaccel || fail "KWin's global shortcuts did not start"
within 10 test -s "$root/display" || fail "Xwayland did not start"
DISPLAY=$(cat "$root/display")
export DISPLAY

status=0
"$@" || status=$?
[ $status = 0 ] || fail "$* ended with status $status"
exit 0
