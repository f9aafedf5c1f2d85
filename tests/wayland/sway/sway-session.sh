#!/usr/bin/env bash
# start DIR | stop DIR: a headless sway (software rendering) with one 1280×720 output whose
# background is the four-colour picture below, for the Wayland tests; see tests/lib/session.sh.
set -euo pipefail
session=$(cd "$(dirname "$0")/../../lib" && pwd)/session.sh
action=$1
dir=$(readlink -m "$2")
case $action in
start)
    mkdir -p "$dir"
    # Four quadrants of colours whose channels all differ, so that swapped channels or a
    # picture upside down show.
    convert -size 640x360 xc:'#ff8000' xc:'#00c040' +append \
        \( -size 640x360 xc:'#2040ff' xc:'#ffffff' +append \) -append "$dir/background.png"
    cat >"$dir/sway.conf" <<CONF
output HEADLESS-1 resolution 1280x720 position 0 0 bg $dir/background.png stretch
default_border none
xwayland disable
for_window [app_id=".*"] floating enable
CONF
    exec "$session" start "$dir" --env WLR_BACKENDS=headless \
        --env WLR_LIBINPUT_NO_DEVICES=1 --env WLR_RENDERER=pixman -- sway -c "$dir/sway.conf"
    ;;
stop)
    exec "$session" stop "$dir"
    ;;
esac
