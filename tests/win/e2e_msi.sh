#!/usr/bin/env bash
# The installer under Wine, in a fresh prefix and home on an Xvfb of its own, as an
# administrator would use it: a silent install puts dravin.exe and its language data
# (tessdata\) under Program Files, a Start-menu shortcut and an Add/Remove Programs entry;
# started from the shortcut, the program keeps its
# settings in the per-user folder (not beside itself, though Wine would let it write there) and
# takes pictures; the next version's package replaces it in place; a silent uninstall removes
# the program, its shortcut and its entry and leaves the user's settings, Run value and
# pictures alone.
# Usage: e2e_msi.sh <x64|x86> <package> <its dravin.exe> <next version's package> <its dravin.exe>
set -euo pipefail
arch=$1 msi=$2 exe=$3 next_msi=$4 next_exe=$5
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/dravin-e2e-msi.XXXXXX)
# No desktop entries of the shortcut under the test's home, no Mono or Gecko prompts.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# shellcheck source=../lib/checks.bash
source "$here/../lib/checks.bash"
# shellcheck source=wine.bash
source "$here/wine.bash"
fail_logs=("$work/dravin.log")
cleanup()
{
    wine_session_stop "$work"
    rm -rf "$work"
}
trap cleanup EXIT
wait_for() { within --every 0.25 "$@"; } # seconds, command...

wine_session_start "$work" "$exe"

windows_path() { wine winepath -w "$1" 2>/dev/null </dev/null | tr -d '\r'; }
unix_path() { wine winepath -u "$1" 2>/dev/null </dev/null | tr -d '\r'; }
msiexec() # arguments...: runs it silently with a log; fails the test on an error
{
    local log=$work/msiexec-$((++runs)).log
    wine msiexec "$@" /qn /l*v "$(windows_path "$log")" </dev/null >/dev/null 2>&1 ||
        { tr -d '\0' <"$log" | grep -a -i 'error\|return value 3' | tail -n 20 >&2; fail "msiexec $*"; }
}
runs=0
# Reads the Add/Remove Programs entries into $work/uninstall.txt ("[key]" and "name"="data"
# lines), from the 64-bit view whichever reg runs; a 32-bit package on 64-bit Windows
# registers under WOW6432Node.
read_entries()
{
    local key
    : >"$work/uninstall.txt"
    for key in 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
        'HKLM\Software\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall'; do
        rm -f "$work/u.reg"
        wine reg export "$key" "$(windows_path "$work/u.reg")" /y /reg:64 </dev/null >/dev/null 2>&1 || continue
        iconv -f UTF-16 -t UTF-8 "$work/u.reg" | tr -d '\r' >>"$work/uninstall.txt"
    done
}
# The keys of the entries named Dravin's, one per product code: in a 64-bit prefix a 32-bit
# `reg` is shown the WOW6432Node view under both names, so one entry can be read twice.
dravin_keys()
{
    awk '/^\[/ { key = $0 } /^"DisplayName"="Dravin 定时截屏"$/ { print key }' "$work/uninstall.txt" |
        sort -u | awk -F'\\' '!seen[$NF]++'
}
# A string value of Dravin's (one) entry.
value()
{
    awk -v key="$(dravin_keys | head -n1)" -v name="\"$1\"=" '
        /^\[/ { inside = ($0 == key) }
        inside && index($0, name) == 1 { v = substr($0, length(name) + 1); gsub(/^"|"$/, "", v); print v }
    ' "$work/uninstall.txt"
}
# The version Windows Installer shows for a package named dravin-<year>.<minor>-….
shown_version()
{
    local year minor
    IFS=. read -r year minor _ <<<"$(basename "$1" | sed 's/^dravin-\([0-9.]*\)-.*/\1/').0"
    echo "$((year / 100)).$((year % 100)).$minor"
}

if [ "$arch" = x64 ]; then
    programs=$(unix_path 'C:\Program Files')
else
    programs=$(unix_path "$(wine cmd /c 'echo %ProgramFiles(x86)%' </dev/null 2>/dev/null | tr -d '\r')")
    [ -d "$programs" ] || programs=$(unix_path 'C:\Program Files')
fi
installed=$programs/Dravin/dravin.exe
appdata=$(unix_path "$(wine cmd /c 'echo %APPDATA%' </dev/null 2>/dev/null | tr -d '\r')")
# Wine puts the shortcut of a per-machine package into the user's Start menu; Windows into
# the one of all users.
shortcuts() { find "$WINEPREFIX/drive_c" -name 'Dravin 定时截屏.lnk' 2>/dev/null; }

echo "== install $(basename "$msi")"
msiexec /i "$(windows_path "$msi")"
cmp -s "$installed" "$exe" || fail "no dravin.exe of this build at $installed"
for file in chi_sim.traineddata eng.traineddata; do
    cmp -s "$programs/Dravin/tessdata/$file" "$(dirname "$exe")/tessdata/$file" ||
        fail "no $file of this build in $programs/Dravin/tessdata"
done
[ "$(find "$programs/Dravin" -type f | wc -l)" = 3 ] ||
    fail "more than dravin.exe and the language data in $programs/Dravin"
[ "$(shortcuts | wc -l)" = 1 ] || fail "Start-menu shortcuts: '$(shortcuts)'"
shortcut=$(shortcuts)
target=$(windows_path "$installed")
strings -a "$shortcut" | grep -qixF "$target" || fail "the shortcut does not lead to $target"
read_entries
[ "$(dravin_keys | wc -l)" = 1 ] || fail "Add/Remove Programs entries: '$(dravin_keys)'"
product=$(dravin_keys | sed 's/.*\\\(.*\)\]$/\1/')
[ "$(value DisplayVersion)" = "$(shown_version "$msi")" ] || fail "DisplayVersion '$(value DisplayVersion)'"
[ "$(value Publisher)" = "The Dravin developers" ] || fail "Publisher '$(value Publisher)'"
grep -q '^"UninstallString"=' "$work/uninstall.txt" || fail "no UninstallString"
[ -f "$WINEPREFIX/drive_c/windows/Installer/$product/dravin.ico" ] || fail "no icon kept for the entry"

echo "== start it from the shortcut"
(setsid "$wine_loader" start "$(windows_path "$shortcut")" </dev/null >"$work/dravin.log" 2>&1 &)
config=$appdata/dravin/Config.ini
# The first start writes the file more than once, each time replacing it whole: the root is
# taken from the first read that holds it, not read again from a file that may be between two
# writes.
root_setting() { tr -d '\r' <"$config" 2>/dev/null | sed -n 's/^RootSavePath=//p'; }
has_root_setting() { root_value=$(root_setting) && [ -n "$root_value" ]; }
wait_for 30 has_root_setting || fail "no Config.ini with a RootSavePath at $config"
[ ! -e "$programs/Dravin/Config.ini" ] || fail "Config.ini written under Program Files"
root=$(unix_path "$root_value")
[ -d "$root" ] || fail "no picture folder $root"
pictures() { find -L "$root" -name '*.jpg' 2>/dev/null | sort; }
has_picture() { [ -n "$(pictures)" ]; }
wait_for 30 has_picture || fail "no picture in $root"
wine_end dravin.exe
wine_wait
grep -q '"Plarvex"=".*dravin.exe' "$WINEPREFIX/user.reg" || fail "no Run value after the first start"
picture=$(pictures | head -n1)
settings=$(cat "$config")

echo "== upgrade to $(basename "$next_msi")"
msiexec /i "$(windows_path "$next_msi")"
cmp -s "$installed" "$next_exe" || fail "the upgrade did not install the next dravin.exe"
read_entries
[ "$(dravin_keys | wc -l)" = 1 ] || fail "entries after the upgrade: '$(dravin_keys)'"
[ "$(dravin_keys | sed 's/.*\\\(.*\)\]$/\1/')" != "$product" ] ||
    fail "the entry is still the old version's ($product)"
[ "$(value DisplayVersion)" = "$(shown_version "$next_msi")" ] ||
    fail "DisplayVersion after the upgrade '$(value DisplayVersion)'"
[ "$(shortcuts | wc -l)" = 1 ] || fail "Start-menu shortcuts after the upgrade: '$(shortcuts)'"
[ "$(cat "$config")" = "$settings" ] || fail "the upgrade changed Config.ini"

echo "== uninstall"
msiexec /x "$(windows_path "$next_msi")"
[ ! -e "$installed" ] || fail "dravin.exe is still there"
[ ! -e "$programs/Dravin" ] || fail "$programs/Dravin is still there"
[ -z "$(shortcuts)" ] || fail "the shortcut is still there"
read_entries
[ -z "$(dravin_keys)" ] || fail "the Add/Remove Programs entry is still there"
[ "$(cat "$config" 2>/dev/null)" = "$settings" ] || fail "the user's Config.ini changed or went"
[ -f "$picture" ] || fail "the user's picture $picture went"
wine_wait
grep -q '"Plarvex"=".*dravin.exe' "$WINEPREFIX/user.reg" || fail "the user's Run value went"
echo "ok: installed, started, upgraded and removed $(basename "$msi")"
