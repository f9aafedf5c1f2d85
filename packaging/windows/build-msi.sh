#!/usr/bin/env bash
# Builds the installer of one architecture from dravin.wxs with wixl, then writes its Chinese
# names with msibuild (both from msitools).
# Usage: build-msi.sh <out.msi> <x64|x86> <version> <dravin.exe> <dravin.ico> <tessdata folder>
set -euo pipefail
out=$(realpath -m "$1") arch=$2 version=$3 exe=$4 icon=$5 tessdata=$6
mkdir -p "$(dirname "$out")"
here=$(cd "$(dirname "$0")" && pwd)

# Windows Installer compares the first three fields of a version, of at most 255, 255 and
# 65535: the year is split in two, so 2015.12 is 20.15.12 and 2016.1 (20.16.1) comes after it.
IFS=. read -r year minor patch _ <<<"$version.0"
if [ "${patch:-0}" != 0 ] || [ -z "$minor" ] || [ "$year" -gt 25599 ] || [ "$minor" -gt 65535 ]; then
    echo "build-msi.sh: version $version cannot be told apart by Windows Installer" >&2
    exit 1
fi
msi_version=$((year / 100)).$((year % 100)).$minor
case $arch in
x64) win64=yes folder=ProgramFiles64Folder ;;
x86) win64=no folder=ProgramFilesFolder ;;
*) echo "build-msi.sh: unknown architecture $arch" >&2; exit 1 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# wixl takes its source files relative to where it runs.
cp "$exe" "$work/dravin.exe"
cp "$icon" "$work/dravin.ico"
mkdir "$work/tessdata"
cp "$tessdata/chi_sim.traineddata" "$tessdata/eng.traineddata" "$work/tessdata/"
cd "$work"
wixl -a "$arch" -D Win64=$win64 -D ProgramFolder=$folder -D Version="$msi_version" \
    -D DisplayVersion="$version" -D ExeSource=dravin.exe -D IconSource=dravin.ico \
    -D TessdataSource=tessdata \
    -o package.msi "$here/dravin.wxs" 2> >(grep -v 'builder.vala:.*: unimplemented' >&2)

# wixl 0.101 ignores the code page and drops Chinese texts or crashes on them ("Dravin 定时截屏"),
# so the package is made with English ones and gets the Chinese texts here, in code page 936,
# which Windows Installer converts on every system. The file's version (wixl leaves it empty)
# is the one its version information holds.
printf '\r\n\r\n936\t_ForceCodepage\r\n' >codepage.idt
msibuild package.msi -i codepage.idt
# set <table> <key of the row> <column number> <value>...: changes cells of one row each.
set_cells()
{
    local table=$1 key=$2
    shift 2
    msiinfo export package.msi "$table" >"$table.idt"
    awk -F '\t' -v OFS='\t' -v key="$key" -v cells="$(printf '%s\t' "$@")" '
        BEGIN { n = split(cells, c, "\t") }
        NR > 3 && $1 == key { for (i = 1; i + 1 <= n; i += 2) $(c[i]) = c[i + 1]; found = 1 }
        { print }
        END { exit !found }' "$table.idt" >"$table.new" ||
        { echo "build-msi.sh: no row $key in $table" >&2; exit 1; }
    mv "$table.new" "$table.idt"
    msibuild package.msi -i "$table.idt"
}
name='Dravin 定时截屏'
set_cells Property ProductName 2 "$name"
set_cells Shortcut StartMenu 3 "$name" 7 '定时截屏'
set_cells LaunchCondition 'NOT WIX_DOWNGRADE_DETECTED' 2 '已安装更新版本的 Dravin，请先卸载它。'
set_cells File dravin.exe 5 "$year.$minor.0.0"
# A name that is no 8.3 name is stored after a short one ("short|long"); wixl writes the long
# one alone.
set_cells File chi_sim.traineddata 3 'CHI_SIM.TRA|chi_sim.traineddata'
set_cells File eng.traineddata 3 'ENG.TRA|eng.traineddata'
mv package.msi "$out"
