#!/usr/bin/env bash
# Runs a Windows program under Wine: the emulator CMake uses for the cross-built tests and
# benchmarks. Without WINEPREFIX it uses (and on first use makes) a prefix in the build folder
# that holds the program, so tests never touch the user's own ~/.wine.
set -euo pipefail
program=$1
shift
case "$program" in
*.exe) ;;
*) program="$program.exe" ;; # wine needs the suffix, which CMake's target paths may lack
esac

if [ -z "${WINEPREFIX:-}" ]; then
    dir=$(cd "$(dirname "$program")" && pwd)
    while [ "$dir" != "/" ] && [ ! -f "$dir/CMakeCache.txt" ]; do
        dir=$(dirname "$dir")
    done
    [ "$dir" = "/" ] && dir=$(cd "$(dirname "$program")" && pwd)
    export WINEPREFIX="$dir/wineprefix"
fi
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
wine=$(command -v wine64 || command -v wine)

# First use: make the prefix, then keep one persistent server with its output in /dev/null.
# A server started by a test would inherit CTest's output pipe, and CTest would wait for it.
(
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        "$wine" wineboot -i >/dev/null 2>&1 </dev/null 9>&- || true
    fi
    # The lock's descriptor is closed for them, or the server would hold the lock for good.
    setsid wineserver -p </dev/null >/dev/null 2>&1 9>&- || true
    "$wine" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
) 9>"${WINEPREFIX%/}.lock"

exec "$wine" "$program" "$@"
