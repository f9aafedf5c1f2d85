# Sourced by the Windows end-to-end tests, after ../lib/checks.bash: a Wine prefix of the
# test's own on an Xvfb of its own, and Wine's own programs run at the tested program's width.
#
# Debian's `wine` starts Wine's own programs (taskkill, reg, msiexec, winepath, start) as
# 32-bit ones whenever the 32-bit runtime (wine32) is installed. In Wine 8 such a taskkill does
# not find a 64-bit process, and such a reg reads the 32-bit view of the registry: a test of a
# 64-bit dravin.exe would leave it running, and then wait for it for ever. So `wine` in these
# scripts is the 64-bit loader when the program under test is a 64-bit one.

# wine_session_start WORK EXE: HOME, the prefix and the display under WORK, Wine's background
# services started (they must not inherit CTest's output pipe), and `wine` chosen for EXE.
wine_session_start() {
    local work=$1 exe=$2
    export HOME=$work/home WINEPREFIX=$work/prefix LANG=zh_CN.UTF-8 WINEDEBUG=-all
    export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
    mkdir -p "$HOME"
    wine_loader=wine
    if file -b "$exe" | grep -q '^PE32+' && [ -x /usr/lib/wine/wine64 ]; then
        wine_loader=/usr/lib/wine/wine64
    fi
    "$wine_here/../xvfb.sh" start "$work/x" >/dev/null
    export DISPLAY
    DISPLAY=$(cat "$work/x/display")
    wine wineboot -i </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
}

# wine_session_stop WORK: every Wine process of the prefix killed, the display stopped.
wine_session_stop() {
    wineserver -k >/dev/null 2>&1 || true
    "$wine_here/../xvfb.sh" stop "$1/x" >/dev/null 2>&1 || true
}

wine() { command "$wine_loader" "$@"; } # never this function again

# wine_end IMAGE...: ends the named programs (dravin.exe, say) as a crash would, and fails when
# one is still running 10 s later.
wine_end() {
    local image
    for image in "$@"; do
        wine taskkill /f /im "$image" </dev/null >/dev/null 2>&1 || true
    done
    for image in "$@"; do
        within 10 _wine_gone "$image" || fail "$image still runs after taskkill: $(_wine_programs)"
    done
}
_wine_programs() { pgrep -fa '\.exe' | tr '\n' ';'; }
_wine_gone() { ! pgrep -f -i "\\\\${1//./\\.}([\" ]|\$)" >/dev/null; }

# wine_wait: waits for the prefix's Wine to end, so that its registry is on disk.
wine_wait() {
    timeout 60 wineserver -w || fail "Wine did not end: $(_wine_programs)"
}

wine_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
