#!/usr/bin/env bash
# kde_session.sh COMMAND [ARG...]
# Runs COMMAND inside a headless KWin session of its own (tests/lib/session.sh): a private
# session bus that offers only the desktop portal with KDE's back end (which has
# GlobalShortcuts), KWin drawing without a GPU on a 1280x720 virtual output with Xwayland, and
# its global-shortcut service. The session runs as whoever runs this, as COMMAND does, which
# gets WAYLAND_DISPLAY, DISPLAY (Xwayland) and the bus; the session and everything started in
# it are gone afterwards. Exits with COMMAND's status.
set -euo pipefail
lib=$(cd "$(dirname "$0")/../../lib" && pwd)
source "$lib/session.sh"
source "$lib/checks.bash"
dir=$(mktemp -d /tmp/dravin-kde-XXXXXX)
# The session is the caller's own user's, not nobody's: COMMAND runs as the caller and must
# reach KWin's Xwayland and the files of the session.
DRAVIN_SESSION_USER=$(id -un)
trap 'session_stop "$dir"; rm -rf "$dir"' EXIT
fail_details() {
    local log
    for log in "$dir"/*.log; do
        [ -s "$log" ] && { echo "--- $log" >&2; tail -20 "$log" >&2; }
    done
    return 0
}
has_name() {
    session_run "$dir" -- dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q true
}

for required in kwin_wayland dbus-daemon /usr/libexec/xdg-desktop-portal; do
    command -v "$required" >/dev/null || fail "$required is not installed (scripts/deps/wayland-kde.sh)"
done
mkdir -p "$dir/services" "$dir/portals" "$dir/home/.config"
# Only these services on the bus; the document portal (it needs FUSE) and the rest stay out.
for service in org.freedesktop.portal.Desktop org.freedesktop.impl.portal.PermissionStore \
    org.freedesktop.impl.portal.desktop.kde; do
    cp "/usr/share/dbus-1/services/$service.service" "$dir/services/"
done
cp /usr/share/xdg-desktop-portal/portals/kde.portal "$dir/portals/"

# KWin keeps Ctrl+F1 … F4 for switching desktops; a user who gives Dravin its usual keys frees
# F3 and F4 in the shortcut settings, which write this.
cat >"$dir/home/.config/kglobalshortcutsrc" <<CONF
[kwin]
Switch to Desktop 3=none,Ctrl+F3,Switch to Desktop 3
Switch to Desktop 4=none,Ctrl+F4,Switch to Desktop 4
CONF

# A copy without the file capabilities of the installed binary, which a container refuses.
cp "$(command -v kwin_wayland)" "$dir/kwin_wayland"
# QPainter drawing (no GPU); the tests may use the fake-input protocol without a desktop file.
# KWin starts the last command once Xwayland is up, with DISPLAY set: it writes that down.
session_start "$dir" --wait 20 --env XDG_DESKTOP_PORTAL_DIR="$dir/portals" \
    --env XDG_CURRENT_DESKTOP=KDE --env KDE_FULL_SESSION=true --env KDE_SESSION_VERSION=5 -- \
    env KWIN_COMPOSE=Q KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 QT_QPA_PLATFORM= \
    "$dir/kwin_wayland" --virtual --no-lockscreen --xwayland --socket wayland-1 \
    --width 1280 --height 720 \
    "sh -c 'echo \$DISPLAY >$dir/display; exec sleep 3600'" || fail "KWin did not start"
within 10 has_name org.kde.kglobalaccel || fail "KWin's global shortcuts did not start"
within 10 test -s "$dir/display" || fail "Xwayland did not start"

status=0
session_run "$dir" -- env DISPLAY="$(cat "$dir/display")" "$@" || status=$?
[ $status = 0 ] || fail "$* ended with status $status"
exit 0
