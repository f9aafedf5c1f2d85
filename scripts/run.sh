#!/usr/bin/env bash
# Builds Dravin and starts it. Without a display it starts a virtual one (Xvfb) for it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake --preset release -S "$root" >/dev/null
cmake --build "$root/build/release" --target dravin
exe="$root/build/release/bin/dravin"

if [ -z "${DISPLAY:-}" ]; then
    source "$root/tests/lib/xvfb.bash"
    # In this script's process group: it ends with the program on Ctrl+C.
    xvfb_start --from 50 || { echo "could not start Xvfb" >&2; exit 1; }
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    export DISPLAY=$xvfb_display
    echo "No display was set: Dravin runs on the virtual display $DISPLAY" \
        "(look at it with: DISPLAY=$DISPLAY import -window root shot.png)."
fi
# Like the program: the XDG Pictures folder when one is configured, else ~/Pictures.
pictures=$(xdg-user-dir PICTURES 2>/dev/null || true)
if [ -z "$pictures" ] || [ "$pictures" = "$HOME" ]; then
    pictures="$HOME/Pictures"
fi
echo "Pictures go to the root folder set in $root/build/release/bin/Config.ini" \
    "(on the first start $pictures/), one folder per day."
exec "$exe"
