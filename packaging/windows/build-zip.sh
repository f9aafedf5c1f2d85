#!/usr/bin/env bash
# Builds the portable zip of one architecture: dravin.exe, 说明.txt, the short guide (UTF-8
# with its mark and CRLF line ends, which every Notepad reads), and tessdata\ with the text
# recognition's language data.
# Usage: build-zip.sh <out.zip> <x64|x86> <version> <dravin.exe> <tessdata folder> <cmake>
set -euo pipefail
out=$(realpath -m "$1") arch=$2 version=$3 exe=$4 tessdata=$5 cmake=$6
mkdir -p "$(dirname "$out")"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$exe" "$work/dravin.exe"
mkdir "$work/tessdata"
cp "$tessdata/chi_sim.traineddata" "$tessdata/eng.traineddata" "$work/tessdata/"
{
    printf '\357\273\277'
    sed -e "s/@VERSION@/$version/g" -e "s/@ARCH@/$arch/g" -e 's/$/\r/' "$here/portable.txt"
} >"$work/说明.txt"
rm -f "$out.tmp"
(cd "$work" && "$cmake" -E tar cf "$out.tmp" --format=zip dravin.exe 说明.txt tessdata)
mv "$out.tmp" "$out"
