#!/usr/bin/env bash
# Writes a Windows icon file (.ico) holding the given PNG pictures as they are: Windows (since
# Vista) and Wine read PNG entries of any size. Each picture's size comes from its PNG header.
# Usage: make-ico.sh <out.ico> <picture.png>...
set -euo pipefail
out=$1
shift
[ $# -gt 0 ] || { echo "make-ico.sh: no pictures" >&2; exit 1; }

# Little-endian bytes of a number, as escapes for printf %b.
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)); }
le32() { printf '%s%s' "$(le16 $(($1 & 65535)))" "$(le16 $(($1 >> 16)))"; }
# A big-endian 32-bit number at a byte offset of a file.
be32() { od -An -tu1 -j "$2" -N4 "$1" | awk '{ print (($1 * 256 + $2) * 256 + $3) * 256 + $4 }'; }

tmp=$out.tmp
{
    printf '%b' "$(le16 0)$(le16 1)$(le16 $#)"
    offset=$((6 + 16 * $#))
    for png in "$@"; do
        [ "$(od -An -tx1 -N8 "$png" | tr -d ' \n')" = 89504e470d0a1a0a ] ||
            { echo "make-ico.sh: $png is no PNG" >&2; exit 1; }
        width=$(be32 "$png" 16)
        height=$(be32 "$png" 20)
        size=$(stat -c %s "$png")
        # 256 pixels is written as 0; planes 1, 32 bits per pixel.
        printf '%b' "$(printf '\\x%02x\\x%02x' $((width & 255)) $((height & 255)))\\x00\\x00"
        printf '%b' "$(le16 1)$(le16 32)$(le32 "$size")$(le32 $offset)"
        offset=$((offset + size))
    done
    cat "$@"
} >"$tmp"
mv "$tmp" "$out"
