#!/usr/bin/env bash
# The command line, on a copy of the program: --help and --version answer and end with 0
# without a display and without writing a file; a mistyped option prints the usage and ends
# with 2; without a display that can be opened the program says so in one line and ends with
# 1 instead of Qt's abort. The manual page lists every option that --help lists.
set -euo pipefail
exe=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/../lib/checks.bash"
scratch_program "$exe"
touch "$work/before"
sleep 1

# run <environment changes…> -- <arguments…>: the program's exit code, output and errors.
run() {
    local settings=()
    while [ "$1" != -- ]; do
        settings+=("$1")
        shift
    done
    shift
    code=0
    env "${settings[@]}" "$work/bin/dravin" "$@" >"$work/out" 2>"$work/err" </dev/null || code=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}
no_display=(-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_SESSION_TYPE=tty)

for option in --help -h; do
    for where in "${no_display[*]}" "DISPLAY=$DISPLAY"; do
        # shellcheck disable=SC2086 # the settings are words
        run $where -- "$option"
        [ "$code" = 0 ] || fail "$option ($where) ended with $code: $err"
        [[ $out == "Usage: dravin "* ]] || fail "$option printed: $out"
        [ -z "$err" ] || fail "$option complained: $err"
    done
done
usage=$out

run "${no_display[@]}" -- --version
[ "$code" = 0 ] || fail "--version ended with $code"
[ "$out" = "Dravin ${DRAVIN_VERSION:-}" ] || [[ -z ${DRAVIN_VERSION:-} && $out =~ ^Dravin\ [0-9.]+$ ]] ||
    fail "--version printed: $out"

for arguments in --bogus "--capture --toggle" picture.jpg; do
    # shellcheck disable=SC2086 # the arguments are words
    run "${no_display[@]}" -- $arguments
    [ "$code" = 2 ] || fail "'$arguments' ended with $code"
    [ -z "$out" ] || fail "'$arguments' printed on standard output: $out"
    [[ $(head -1 "$work/err") == "dravin: "* ]] || fail "'$arguments' gave: $err"
    grep -q '^Usage: dravin ' "$work/err" || fail "'$arguments' printed no usage: $err"
done

# No display at all, and one that cannot be opened: one line, exit code 1.
for where in "${no_display[*]}" "-u WAYLAND_DISPLAY DISPLAY=:997 QT_QPA_PLATFORM=xcb"; do
    # shellcheck disable=SC2086 # the settings are words
    run $where -- --capture
    [ "$code" = 1 ] || fail "without a display ($where) the program ended with $code: $err"
    [ "$(wc -l <"$work/err")" = 1 ] || fail "without a display ($where) it said: $err"
    [[ $err == *"X11 or Wayland"* ]] || fail "without a display ($where) it said: $err"
done

written=$(find "$work" -newer "$work/before" ! -path "$work" ! -name out ! -name err)
[ -z "$written" ] || fail "written: $written"

# Every option of the usage is in the manual page.
manual="$source_dir/assets/dravin.1.in"
for option in $(grep -o -- '--[a-z-]*' <<<"$usage" | sort -u); do
    grep -q -F -- "\\-\\-${option#--}" "$manual" || fail "$manual lacks $option"
done
echo "PASS"
