#!/usr/bin/env bash
# The real program as a user starts it in the sway session (a native Wayland client): with a
# two-second schedule it files pictures of the screen into its default folder. The first one
# is checked (size, the screen's colours around the window, the pointer that sway-pointer holds
# in the blue quadrant) and kept as a PNG to look at.
#   program.sh EXE SESSION_DIR SHOT.png SWAY_POINTER
set -euo pipefail
exe=$1
session=$(readlink -f "$2")
kept=$3
pointer_tool=$4
lib=$(cd "$(dirname "$0")/../../lib" && pwd)
source "$lib/checks.bash"

[ -f "$session/env" ] || fail "no sway session in $session"
home=$(sed -n 's/^HOME=//p' "$session/env")
work="$session/program"
fail_logs=("$work/log")
rm -rf "$work" "$home/Pictures"
mkdir -p "$work/bin"
cp "$exe" "$work/bin/dravin"
printf '[Main]\nInterval=2\nIncludeCur=True\n' >"$work/bin/Config.ini"
chown -R "$(stat -c %U "$session/home"):" "$work"

pid=""
pointer=""
cleanup() {
    local p
    for p in $pid $pointer; do
        kill "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
}
trap cleanup EXIT

today=$(date +%F)
"$lib/session.sh" run "$session" -- "$pointer_tool" 200 560 60 &
pointer=$!
"$lib/session.sh" run "$session" --as-user -- env QT_QPA_PLATFORM=wayland "$work/bin/dravin" \
    >"$work/log" 2>&1 &
pid=$!
wait_for_picture "$home/Pictures/$today" 15 "$pid" ||
    fail "no picture in $home/Pictures/$today after 15 s"
shot=$picture
# Written under a temporary name and then renamed: once it has its name it is complete.
[[ $(basename "$shot") =~ ^[0-9]{2}：[0-9]{2}：[0-9]{2}\.jpg$ ]] || fail "picture name $(basename "$shot")"
[ "$(identify -format '%wx%h' "$shot")" = 1280x720 ] || fail "picture size $(identify -format '%wx%h' "$shot")"
convert "$shot" "$kept"

# The background shows around the window (floating, in the middle) and below the watermark
# (top left by default): the colours near its corners.
colour() { convert "$shot" -format "%[fx:int(255*u.r)] %[fx:int(255*u.g)] %[fx:int(255*u.b)]" \
    -crop "1x1+$1+$2" info:; }
close() {
    local got want
    read -ra got <<<"$(colour "$1" "$2")"
    read -ra want <<<"$3"
    for i in 0 1 2; do
        [ $((got[i] - want[i])) -le 12 ] && [ $((want[i] - got[i])) -le 12 ] ||
            fail "colour at $1,$2 is ${got[*]}, expected $3"
    done
}
close 20 300 "255 128 0"
close 1260 20 "0 192 64"
close 20 700 "32 64 255"
close 1260 700 "255 255 255"
# The pointer, drawn by the compositor at 200,560, on the blue quadrant.
pointer_pixels=$(convert "$shot" -crop 20x24+200+560 +repage -fuzz 8% -fill black \
    -opaque '#2040ff' -fill white +opaque black -format '%[fx:int(mean*w*h)]' info:)
[ "$pointer_pixels" -gt 20 ] || fail "no pointer at 200,560 ($pointer_pixels pixels differ)"
echo "PASS: $(basename "$shot") 1280x720, kept as $kept"
