#!/usr/bin/env bash
# The real program as a user starts it on a GNOME Wayland desktop (a native Wayland client, the
# screen through the desktop portal with the grant given before): with a two-second schedule it
# files a picture of the screen into its default folder, at the monitor's size and not black.
# Runs inside run-session.sh, as the session's user.
#   run-session.sh program.sh EXE
set -euo pipefail
exe=$1
source "$(dirname "$0")/../../lib/checks.bash"
fail_logs=("$HOME/dravin.log")

mkdir -p "$HOME/bin"
cp "$exe" "$HOME/bin/dravin"
printf '[Main]\nInterval=2\nIncludeCur=True\n' >"$HOME/bin/Config.ini"
# What the program asks the portal, to see the parent window it names.
calls="$HOME/portal-calls.log"
dbus-monitor --session "type='method_call',interface='org.freedesktop.portal.ScreenCast'" \
    >"$calls" 2>&1 &
monitor=$!
pid=""
trap 'kill $pid $monitor 2>/dev/null; wait $pid $monitor 2>/dev/null || true' EXIT
within 5 grep -q NameAcquired "$calls" || fail "dbus-monitor did not start: $(cat "$calls")"
QT_QPA_PLATFORM=wayland "$HOME/bin/dravin" >"$HOME/dravin.log" 2>&1 &
pid=$!

folder="$HOME/Pictures/$(date +%F)"
wait_for_picture "$folder" 20 "$pid" || fail "no picture in $folder after 20 s"
shot=$picture
[[ $(basename "$shot") =~ ^[0-9]{2}：[0-9]{2}：[0-9]{2}\.jpg$ ]] || fail "picture name $(basename "$shot")"
size=$(identify -format '%wx%h' "$shot")
[ "$size" = 1280x720 ] || fail "picture size $size"
# mutter's empty desktop is not black, and the program's own window is on it.
mean=$(convert "$shot" -colorspace Gray -format '%[fx:int(255*mean)]' info:)
[ "$mean" -gt 8 ] || fail "the picture is black (mean $mean)"
# The share dialog, had the grant not been given, would go above the window: Start names it by
# its surface, exported through xdg-foreign.
parent=$(grep -A2 'member=Start$' "$calls" | sed -n 's/^ *string "\(.*\)"$/\1/p' | head -1)
[[ $parent == wayland:?* ]] || fail "Start named the parent window '$parent': $(cat "$calls")"
if [ -n "${DRAVIN_KEEP_PICTURE:-}" ]; then cp "$shot" "$DRAVIN_KEEP_PICTURE"; fi
echo "picture $(basename "$shot"): $size, mean grey $mean; share dialog's parent $parent"
