#!/usr/bin/env bash
# The root on a share that stops answering (a FUSE file system that blocks every call on
# command): the window keeps answering its commands while captures wait or are skipped, and
# the pictures come again by themselves once the share answers. Needs root and /dev/fuse.
set -euo pipefail
if [ -z "${DRAVIN_TEST_OWN_BUS:-}" ]; then
    exec env DRAVIN_TEST_OWN_BUS=1 dbus-run-session -- "$0" "$@"
fi
exe=$1
source "$(dirname "$0")/../lib/checks.bash"
if [ "$(id -u)" != 0 ] || [ ! -e /dev/fuse ] || ! /usr/bin/python3 -c 'import fusepy' 2>/dev/null; then
    echo "SKIP: a FUSE mount needs root, /dev/fuse and python3-fusepy"
    exit 0
fi
scratch_program "$exe"
fs=""
# The share answers again before the program is killed, which it is while it may still wait on
# the share; then the share goes.
cleanup() {
    rm -f "$work/hang"
    end_program KILL
    umount -l "$work/share" 2>/dev/null || true
    if [ -n "$fs" ]; then
        kill "$fs" 2>/dev/null || true
        wait "$fs" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail_logs=("$work/log")
fail_details() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && [ ! -e "$work/hang" ]; then
        echo "what the program says to a capture now:" >&2
        timeout 10 "$work/bin/dravin" --capture >&2 2>&1 || true
    fi
    echo "the share's backing folder:" >&2
    find "$work/backing" -ls >&2 2>/dev/null || true
    echo "the test file system's log:" >&2
    cat "$work/fs.log" >&2 2>/dev/null || true
}

mkdir -p "$work/backing/shots" "$work/share"
/usr/bin/python3 "$(dirname "$0")/hangfs.py" "$work/backing" "$work/share" "$work/hang" \
    >"$work/fs.log" 2>&1 &
fs=$!
if ! within 5 mountpoint -q "$work/share"; then
    # A machine that lets no FUSE file system mount here (a sandbox) cannot run this test.
    echo "SKIP: the test file system did not mount: $(cat "$work/fs.log")"
    exit 0
fi
# The steps a picture's write takes (create, write, sync, link or rename), tried on the share
# first: a machine whose FUSE refuses them cannot run this test.
if ! probe=$(/usr/bin/python3 - "$work/share" 2>&1 <<'PY'
import os, sys
folder = os.path.join(sys.argv[1], "probe")
os.mkdir(folder)
fd = os.open(os.path.join(folder, "a"), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
os.write(fd, b"x")
os.fsync(fd)
os.close(fd)
try:
    os.link(os.path.join(folder, "a"), os.path.join(folder, "b"))
    os.unlink(os.path.join(folder, "a"))
except OSError:
    os.rename(os.path.join(folder, "a"), os.path.join(folder, "b"))
os.statvfs(folder)
os.unlink(os.path.join(folder, "b"))
os.rmdir(folder)
PY
); then
    echo "SKIP: the test file system refuses a picture's write steps here: $probe"
    exit 0
fi
printf '[Main]\nRootSavePath=%s/share/shots/\nInterval=1\nMinFreeMB=1\n' "$work" \
    >"$work/bin/Config.ini"
today=$(date +%F)
count() { find "$work/backing/shots/$today" -name '*.jpg' 2>/dev/null | wc -l; }
shown() { [ -n "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)" ]; }
hidden() { ! shown; }
# A command is carried out by the window's thread: it answers only while that thread runs.
answers() {
    timeout 5 "$work/bin/dravin" --toggle >/dev/null 2>&1 ||
        fail "the window did not answer --toggle while the share hung"
}

"$work/bin/dravin" >"$work/log" 2>&1 &
pid=$!
within 30 eval '[ "$(count)" -ge 2 ]' || fail "no pictures on the share"
within 5 shown || fail "no window"

touch "$work/hang"
sleep 4
hung=$(count)
started=$(date +%s%N)
answers
within 3 hidden || fail "--toggle did not hide the window while the share hung"
answers
within 3 shown || fail "--toggle did not show the window again while the share hung"
echo "the window answered two commands in $((($(date +%s%N) - started) / 1000000)) ms while the share hung"
sleep 2
[ "$(count)" -eq "$hung" ] || fail "pictures were written while the share hung"
kill -0 "$pid" 2>/dev/null || fail "the program ended while the share hung"

rm -f "$work/hang"
within 10 eval '[ "$(count)" -gt "$hung" ]' || fail "captures did not come back once the share answered"
echo "$hung pictures before the hang, $(count) after"

# Quitting while the share hangs again, with the browsing window open on it: both windows
# leave the screen at once, and the program's own thread ends soon after. The threads stuck
# in the share end when the kernel lets them (this FUSE file system holds a call it has
# taken until it answers; a network share lets them go).
timeout 5 "$work/bin/dravin" --browse || fail "--browse was not answered"
within 5 eval '[ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -ge 2 ]' ||
    fail "the browsing window did not open"
main=$(xdotool search --onlyvisible --pid "$pid" --name '^Dravin' | head -1)
[ -n "$main" ] || fail "the main window is not found by its title"
touch "$work/hang"
sleep 2
# 关闭程序, at the foot of the main window, which the browsing window may cover.
xdotool windowraise "$main"
sleep 0.5
xdotool mousemove --window "$main" 59 434 click 1
within 2 eval '[ -z "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)" ]' ||
    fail "windows stayed on screen after 关闭程序 while the share hung"
main_ended() { ! [ -e "/proc/$pid/task/$pid" ] || [ "$(awk '{print $3}' "/proc/$pid/task/$pid/stat")" = Z ]; }
within 15 main_ended || fail "the program did not quit while the share hung"
rm -f "$work/hang"
within 10 eval '! kill -0 "$pid" 2>/dev/null' || fail "the program did not end once the share answered"
wait "$pid" 2>/dev/null || true
pid=""
echo "PASS"
