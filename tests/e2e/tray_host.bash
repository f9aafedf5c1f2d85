# Sourced by the end-to-end scripts that need a notification area on the test display: trayer
# plays the desktop's panel (an XEmbed system tray), and these find and read the program's icon
# in it. The caller's EXIT trap must call stop_tray_host; tests/lib/checks.bash comes first.

tray_host_pid=""

tray_host_shown() { xdotool search --onlyvisible --class '^trayer$' >/dev/null 2>&1; }

start_tray_host() {
    command -v trayer >/dev/null || fail "trayer is missing (scripts/install-deps.sh installs it)"
    trayer --edge bottom --align right --widthtype request --height 32 \
        --SetDockType true --transparent false >/dev/null 2>&1 &
    tray_host_pid=$!
    within 5 tray_host_shown || fail "the tray host did not start"
}

stop_tray_host() {
    if [ -n "$tray_host_pid" ]; then
        kill "$tray_host_pid" 2>/dev/null || true
        wait "$tray_host_pid" 2>/dev/null || true
        tray_host_pid=""
    fi
}

# The program's docked icon: Qt names the icon's window after the application, as the title of
# an error box is; the icon is the small one. (xdotool's own name search does not find it.)
tray_icon() {
    local w WIDTH
    for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Dravin ] || continue
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | grep '^WIDTH=')"
        if [ "${WIDTH:-0}" -le 64 ]; then
            echo "$w"
            return 0
        fi
    done
}

# Clicks the icon with the given button. It waits out the double-click time first: a quick
# second click is a double click, which does not show or hide the window. Two calls: chained
# after a move onto a window, xdotool sends the click to that window as a synthetic event,
# which Qt ignores.
click_tray_icon() {
    sleep 0.5
    xdotool mousemove --window "$(tray_icon "$1")" 5 5
    xdotool click "$2"
}

tray_icon_docked() { [ -n "$(tray_icon "$1")" ]; }

wait_for_tray_icon() {
    within 5 tray_icon_docked "$1"
}

# "running" when the icon carries the green badge of a running schedule, else "stopped".
tray_icon_state() {
    local green
    green=$(import -window "$(tray_icon "$1")" png:- 2>/dev/null |
        convert png:- -fx '(g > r + 0.2 && g > b + 0.2) ? 1 : 0' -format '%[fx:mean]' info:)
    awk -v g="$green" 'BEGIN { print (g > 0.02) ? "running" : "stopped" }'
}
