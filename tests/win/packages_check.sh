#!/usr/bin/env bash
# The Windows packages' contents, without Wine: the installer's tables as msiinfo reads them
# (names, versions, the codes that let a newer package replace an older one, the shortcut,
# references between tables) and the portable zip. Both carry the language data of the
# build's tessdata folder beside dravin.exe.
# Usage: packages_check.sh <x64|x86> <version> <dravin.exe> <package path without suffix>
set -euo pipefail
arch=$1 version=$2 exe=$3 base=$(realpath -m "$4")
tessdata=$(dirname "$exe")/tessdata
languages=(chi_sim.traineddata eng.traineddata)
msi=$base.msi zip=$base-portable.zip
work=$(mktemp -d /tmp/dravin-packages.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# The rows of a table, without its three header lines.
rows() { msiinfo export "$msi" "$1" | tr -d '\r' | tail -n +4; }
# One cell: table, key (first column), column number.
cell() { rows "$1" | awk -F '\t' -v key="$2" -v col="$3" '$1 == key { print $col }'; }
expect() # what, actual, expected
{
    [ "$2" = "$3" ] || fail "$1 is '$2', not '$3'"
}

[ -f "$msi" ] || { echo "FAIL: no $msi" >&2; exit 1; }
IFS=. read -r year minor _ <<<"$version.0"

# Every version and architecture shares this UpgradeCode: changing it would install a new
# version beside the old one instead of replacing it.
upgrade_code='{0E78C6DF-0275-4CB2-9849-88DF1D155B99}'
expect UpgradeCode "$(cell Property UpgradeCode 2 | tr a-f A-F)" "$upgrade_code"
cell Property ProductCode 2 | grep -Eq '^\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}$' ||
    fail "ProductCode '$(cell Property ProductCode 2)' is no GUID"
expect ProductName "$(cell Property ProductName 2)" "Dravin 定时截屏"
expect ProductVersion "$(cell Property ProductVersion 2)" "$((year / 100)).$((year % 100)).$minor"
expect Manufacturer "$(cell Property Manufacturer 2)" "The Dravin developers"
expect ALLUSERS "$(cell Property ALLUSERS 2)" 1
expect ARPPRODUCTICON "$(cell Property ARPPRODUCTICON 2)" dravin.ico
expect "the database code page" "$(msiinfo export "$msi" _ForceCodepage | tr -d '\r' | awk 'NF == 2 { print $1 }')" 936
# A newer installed version refuses this one; an older one is found and removed.
rows Upgrade | tr a-f A-F | grep -q "^$upgrade_code	" || fail "no Upgrade row for the UpgradeCode"
expect "the downgrade message" "$(cell LaunchCondition 'NOT WIX_DOWNGRADE_DETECTED' 2)" \
    "已安装更新版本的 Dravin，请先卸载它。"
rows InstallExecuteSequence | grep -q '^RemoveExistingProducts	' || fail "no RemoveExistingProducts"

# dravin.exe under Program Files\Dravin, carrying the version of its version information, and
# the language data in tessdata beside it. A long file name is stored after its short one.
expect "the files" "$(rows File | cut -f1,3 | sed 's/\t\([^|\t]*|\)\?/ /' | LC_ALL=C sort | tr '\n' ' ')" \
    "chi_sim.traineddata chi_sim.traineddata dravin.exe dravin.exe eng.traineddata eng.traineddata "
expect "dravin.exe's size" "$(cell File dravin.exe 4)" "$(stat -c %s "$exe")"
for file in "${languages[@]}"; do
    expect "$file's size" "$(cell File "$file" 4)" "$(stat -c %s "$tessdata/$file")"
    component=$(cell File "$file" 2)
    expect "$file's folder" "$(cell Component "$component" 3)" TESSDATADIR
done
expect "tessdata's parent and name" "$(cell Directory TESSDATADIR 2) $(cell Directory TESSDATADIR 3)" \
    "INSTALLDIR tessdata"
expect "dravin.exe's version" "$(cell File dravin.exe 5)" "$year.$minor.0.0"
case $arch in
x64) folder=ProgramFiles64Folder bits=256 template='x64;' ;;
*) folder=ProgramFilesFolder bits=0 template='Intel;' ;;
esac
expect "INSTALLDIR's parent and name" "$(cell Directory INSTALLDIR 2) $(cell Directory INSTALLDIR 3)" \
    "$folder Dravin"
for component in $(rows Component | cut -f1); do
    expect "$component's attributes" "$(cell Component "$component" 4)" "$bits"
done
msiinfo suminfo "$msi" | grep -q "^Template: $template" || fail "summary template not $template"

expect "the shortcut" "$(rows Shortcut | cut -f1-5,7,9,10,12 | tr '\t' '|')" \
    "StartMenu|ProgramMenuFolder|Dravin 定时截屏|Program|[#dravin.exe]|定时截屏|dravin.ico|0|INSTALLDIR"
msiinfo streams "$msi" | grep -qx 'Icon.dravin.ico' || fail "no icon in the package"

# Every reference points at a row that is there. The cells are split at a separator that is
# no white space, so that empty ones stay.
has() { rows "$1" | cut -f1 | grep -qxF "$2"; }
split() { rows "$1" | tr '\t' '\037'; }
while IFS=$'\037' read -r component _ directory _ _ keypath; do
    has Directory "$directory" || fail "component $component: no directory $directory"
    has File "$keypath" || fail "component $component: no key file $keypath"
done < <(split Component)
while IFS=$'\037' read -r file component _; do
    has Component "$component" || fail "file $file: no component $component"
done < <(split File)
while IFS=$'\037' read -r directory parent _; do
    [ -z "$parent" ] || has Directory "$parent" || fail "directory $directory: no parent $parent"
done < <(split Directory)
while IFS=$'\037' read -r feature component; do
    has Feature "$feature" && has Component "$component" ||
        fail "FeatureComponents $feature/$component points nowhere"
done < <(split FeatureComponents)

# The portable zip: the same dravin.exe and the guide, in UTF-8 with its mark and CRLF.
[ -f "$zip" ] || fail "no $zip"
if [ -f "$zip" ]; then
    (cd "$work" && cmake -E tar xf "$zip")
    expect "the zip's files" "$(cd "$work" && find . -type f | LC_ALL=C sort | tr '\n' ' ')" \
        "./dravin.exe ./tessdata/chi_sim.traineddata ./tessdata/eng.traineddata ./说明.txt "
    cmp -s "$work/dravin.exe" "$exe" || fail "the zip's dravin.exe is not the build's"
    for file in "${languages[@]}"; do
        cmp -s "$work/tessdata/$file" "$tessdata/$file" || fail "the zip's $file is not the build's"
    done
    guide=$work/说明.txt
    expect "说明.txt's first bytes" "$(head -c 3 "$guide" | od -An -tx1 | tr -d ' ')" efbbbf
    [ "$(grep -c $'\r$' "$guide")" = "$(wc -l <"$guide")" ] || fail "说明.txt has lines without CRLF"
    grep -q "Dravin 定时截屏 $version（$arch 便携版）" "$guide" || fail "说明.txt names no version"
    grep -q 'Config\.ini' "$guide" || fail "说明.txt says nothing of the settings"
fi
[ $failures -eq 0 ] || exit 1
echo "ok: $msi and $zip"
