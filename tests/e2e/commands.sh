#!/usr/bin/env bash
# The real program on the test display with a session bus of its own: `dravin --capture`
# with nothing running starts the program, which takes a picture; then --capture, --toggle and
# --browse reach that program and end, and a plain second start raises its window and ends,
# leaving one program that keeps the settings and the hotkeys. --browse with nothing running
# starts the program with its browsing window open.
set -euo pipefail
if [ -z "${DRAVIN_TEST_OWN_BUS:-}" ]; then
    # A private bus, gone with the test (and with every program on it).
    exec env DRAVIN_TEST_OWN_BUS=1 dbus-run-session -- "$0" "$@"
fi
exe=$1
source "$(dirname "$0")/../lib/checks.bash"
scratch_program "$exe"
fail_logs=("$work/log")
unset XDG_PICTURES_DIR
ini="$work/bin/Config.ini"
today=$(date +%F)
pictures() { { find "$work/home/Pictures/$today" -name '*.jpg' 2>/dev/null || true; } | wc -l; }
shown() { [ -n "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)" ]; }
hidden() { ! shown; }
owner() {
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:io.dravin.Dravin 2>/dev/null |
        awk '{ print $2 }'
}
# Runs a command-line start that must hand its command over and end, with status 0.
handed() {
    local started
    started=$(date +%s%N)
    timeout 10 "$work/bin/dravin" "$@" >"$work/client.log" 2>&1 ||
        fail "dravin $* did not end with status 0: $(cat "$work/client.log")"
    echo "dravin $* handed over in $((($(date +%s%N) - started) / 1000000)) ms"
}
more_pictures_than() { [ "$(pictures)" -gt "$1" ]; }

# Nothing runs yet: --capture starts the program, which takes a picture once it is up.
"$work/bin/dravin" --capture >"$work/log" 2>&1 &
pid=$!
within 5 more_pictures_than 0 || fail "--capture with no program running took no picture"
within 5 eval '[ "$(owner)" = "$pid" ]' || fail "the started program does not own io.dravin.Dravin"
within 5 shown || fail "the started program shows no window"
within 5 eval '[ "$(grep -c "^HotKey" "$ini" 2>/dev/null)" = 2 ]' || fail "hotkeys not registered"

# --capture to the running program: one more picture, and the program stays alone.
# It ends once the picture is on disk, not before.
before=$(pictures)
handed --capture
more_pictures_than "$before" || fail "--capture ended before its picture was written"

# --toggle hides the window and shows it again.
handed --toggle
within 5 hidden || fail "--toggle did not hide the window"
handed --toggle
within 5 shown || fail "--toggle did not show the window again"

# A plain second start raises the hidden window and ends, touching neither settings nor keys.
handed --toggle
within 5 hidden || fail "--toggle did not hide the window"
settings=$(cat "$ini")
handed
within 5 shown || fail "a second start did not raise the running program's window"
[ "$(cat "$ini")" = "$settings" ] || fail "a second start changed the settings"
[ "$(owner)" = "$pid" ] || fail "io.dravin.Dravin changed hands"
kill -0 "$pid" || fail "the running program ended"

# --browse opens the browsing window in the running program.
browser() { xdotool search --all --onlyvisible --pid "$pid" --name '^浏览截图$' 2>/dev/null | head -1; }
handed --browse
within 5 eval '[ -n "$(browser)" ]' || fail "--browse did not open the browsing window"
[ "$(owner)" = "$pid" ] || fail "--browse started a second program"

# Ending the program frees the name: the next start owns it.
kill "$pid"
wait "$pid" 2>/dev/null || true
"$work/bin/dravin" >"$work/log" 2>&1 &
pid=$!
within 5 eval '[ "$(owner)" = "$pid" ]' || fail "a start after the end does not own io.dravin.Dravin"

# With nothing running, --browse starts the program and opens the browsing window.
kill "$pid"
wait "$pid" 2>/dev/null || true
"$work/bin/dravin" --browse >"$work/log" 2>&1 &
pid=$!
within 5 eval '[ -n "$(browser)" ]' || fail "--browse with no program running opened no browsing window"
echo "PASS"
