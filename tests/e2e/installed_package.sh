#!/usr/bin/env bash
# Dravin as it is installed. `cmake --install` into a fresh prefix gives the program, its
# manual page, a menu entry and an AppStream file that validate and the icon at every size of
# the icon theme. The Debian package that cpack makes from the same build (or the one given
# second) has its library dependencies worked out, apt can install it, and lintian finds
# nothing to say. Unpacked into a throwaway root as /usr, it answers --help and --version
# without writing anything; started by whoever runs the test (root in CI) where that user
# could write beside it, it still keeps its settings in the user's configuration folder; and,
# where the user cannot write, it starts from the menu entry's command line, docks in the
# notification area and takes a picture, writing nothing into its installation. The build
# folder is the one the program was built into (<build>/bin/dravin).
set -euo pipefail
exe=$1
given_deb=${2:-}
source "$(dirname "$0")/../lib/checks.bash"
source "$(dirname "$0")/tray_host.bash"
build=$(cd "$(dirname "$exe")/.." && pwd)
work=$(mktemp -d)
chmod 755 "$work"
pid=""
cleanup() {
    end_program
    stop_tray_host
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail_logs=("$work/log")
# Both hotkeys registered: each writes its key to the settings file.
keys_in() { [ "$(grep -c '^HotKey' "$1" 2>/dev/null)" = 2 ]; }
[ -f "$build/CPackConfig.cmake" ] || fail "no CPackConfig.cmake in $build"

# The installed layout, its menu entry and its AppStream file.
cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_layout() {
    local prefix=$1 entry id metainfo size
    [ -x "$prefix/bin/dravin" ] || fail "$prefix/bin/dravin missing"
    entry=$(find "$prefix/share/applications" -name '*.desktop')
    [ "$(echo "$entry" | wc -l)" = 1 ] || fail "expected one menu entry, found: $entry"
    desktop-file-validate "$entry" || fail "$entry does not validate"
    for key in 'Name=Dravin' 'Name\[zh_CN\]=.' 'Comment=.' 'Icon=dravin' 'Categories=Utility;' \
        'Exec=dravin'; do
        grep -q "^$key" "$entry" || fail "$entry has no $key"
    done
    id=$(basename "$entry" .desktop)
    metainfo="$prefix/share/metainfo/$id.metainfo.xml"
    [ -f "$metainfo" ] || fail "no AppStream file named after the entry ($id)"
    appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
        { cat "$work/appstream.log" >&2; fail "$metainfo does not validate"; }
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "the AppStream file does not name the menu entry"
    [ -f "$prefix/share/man/man1/dravin.1.gz" ] || fail "no manual page"
    if command -v man >/dev/null; then
        man --warnings -E UTF-8 -l -Tutf8 -Z "$prefix/share/man/man1/dravin.1.gz" 2>&1 >/dev/null |
            { ! grep .; } || fail "the manual page has groff warnings"
    fi
    for size in 16 22 24 32 48 64 128 256; do
        local icon="$prefix/share/icons/hicolor/${size}x$size/apps/dravin.png"
        [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x$size" ] ||
            fail "no ${size}x$size icon at $icon"
    done
}
check_layout "$work/prefix"

# The package: the dependencies come from the binary, apt can install it, it names its
# licence in the machine-readable form, and lintian finds nothing to say.
if [ -n "$given_deb" ]; then
    deb=$(realpath "$given_deb")
else
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log" >&2; fail "cpack failed"; }
    deb=$(find "$work/pkg" -maxdepth 1 -name 'dravin_*.deb')
fi
[ -f "$deb" ] || fail "cpack made no package"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libjpeg62-turbo libx11-6; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
if command -v apt-get >/dev/null; then
    apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
        { cat "$work/apt.log" >&2; fail "apt cannot install $deb"; }
fi
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/dravin/copyright >"$work/copyright"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$work/copyright" || fail "the copyright file is not machine-readable"
grep -qx 'License: GPL-3.0-or-later' "$work/copyright" || fail "the copyright file names no licence"
if command -v lintian >/dev/null; then
    # As root lintian only warns that it runs as root, on its standard error: no finding.
    lintian --fail-on error,warning "$deb" \
        >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian finds faults"; }
    ! grep -E '^[EW]: ' "$work/lintian.log" || fail "lintian finds faults"
else
    echo "lintian is not installed (scripts/install-deps.sh installs it): not run" >&2
fi

# Unpacked as dpkg would install it.
root="$work/root"
dpkg -x "$deb" "$root"
check_layout "$root/usr"

# Whoever runs it, where they could write beside it: --help and --version write nothing, and a
# start keeps its settings in the user's configuration folder.
version=$(dpkg-deb -f "$deb" Version)
own_home="$work/own-home"
mkdir -p "$own_home"
touch "$work/before"
sleep 1
[ "$(HOME="$own_home" "$root/usr/bin/dravin" --version)" = "Dravin ${version%-*}" ] ||
    fail "--version does not name $version"
HOME="$own_home" "$root/usr/bin/dravin" --help | grep -q '^Usage: dravin ' || fail "--help"
written=$(find "$root" "$own_home" -newer "$work/before" ! -path "$own_home")
[ -z "$written" ] || fail "--help or --version wrote: $written"
env -u XDG_PICTURES_DIR -u XDG_CONFIG_HOME HOME="$own_home" "$root/usr/bin/dravin" \
    >"$work/log" 2>&1 &
pid=$!
own_ini="$own_home/.config/dravin/Config.ini"
within 10 keys_in "$own_ini" ||
    fail "started by $(id -un), the settings did not reach $own_ini"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
# The server drops a closed client's grabs once it notices the closed connection.
sleep 0.5
written=$(find "$root" -newer "$work/before")
[ -z "$written" ] || fail "started by $(id -un), the program wrote into its installation: $written"

# A normal user cannot write there: when the test runs as root, the program runs as nobody;
# otherwise the tree is made read-only.
home="$work/home"
mkdir -p "$home"
as_user=()
if [ "$(id -u)" = 0 ]; then
    chown nobody "$home"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
else
    chmod -R a-w "$root"
fi
touch "$work/before"
command_line=$(sed -n 's/^Exec=//p' "$root"/usr/share/applications/*.desktop)

start_tray_host
# shellcheck disable=SC2086 # the entry's command line is split into words, as a launcher does
"${as_user[@]}" env -u XDG_PICTURES_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    PATH="$root/usr/bin:$PATH" $command_line >"$work/log" 2>&1 &
pid=$!
ini="$home/.config/dravin/Config.ini"
within 10 keys_in "$ini" ||
    fail "the settings did not reach $ini with both hotkeys registered"
grep -qx "RootSavePath=$home/Pictures/" "$ini" || fail "unexpected root folder in $ini"
wait_for_tray_icon "$pid" || fail "no icon in the notification area"
[ "$(tray_icon_state "$pid")" = running ] || fail "the icon does not show the running schedule"

today=$(date +%F)
xdotool key ctrl+F4
wait_for_picture "$home/Pictures/$today" 5 || fail "Ctrl+F4 wrote no picture"
file "$picture" | grep -q 'JPEG image data' || fail "$picture is not a JPEG"

kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
written=$(find "$root" -newer "$work/before")
[ -z "$written" ] || fail "the program wrote into its installation: $written"
echo "PASS"
