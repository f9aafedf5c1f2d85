#!/usr/bin/env bash
# dravin.exe under Wine with its text index on, on a screen that shows known Chinese and
# English text: the index appears in %LOCALAPPDATA%\Dravin, and once a picture is indexed
# each word on it (a word, part of a word, digits, a Chinese pair, a mix) is found in a picture
# that exists, while words never on screen are not; then the browsing window's search box finds
# a word, outlines it on the moment chosen, and says when nothing is found.
#     e2e_text_search.sh DRAVIN_EXE SEARCH_EXE
# SEARCH_EXE searches the index as the Linux program's --search does.
set -euo pipefail
exe=$1
search_exe=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/dravin-e2e-win-text.XXXXXX)
mkdir -p "$work/app"

# shellcheck source=../lib/checks.bash
source "$here/../lib/checks.bash"
# shellcheck source=wine.bash
source "$here/wine.bash"
fail_logs=("$work/dravin.log")
background=""
cleanup()
{
    wine_session_stop "$work"
    [ -z "$background" ] || kill "$background" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

wine_session_start "$work" "$exe"

# A window of text a user might have open, drawn on the X screen's root, which the program
# photographs as Windows would the desktop. Low and right: the program's window is top left.
width=$(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1] }')
height=$(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[2] }')
left=$((width - 720)) top=$((height - 380))
convert -size "${width}x${height}" xc:'#f4f4f4' \
    -fill white -stroke '#c8c8c8' -draw "rectangle $left,$top $((left + 690)),$((top + 340))" \
    -stroke none -font Noto-Sans-CJK-SC -fill '#222222' -pointsize 16 \
    -annotate "+$((left + 30))+$((top + 50))" 'Invoice INV-004711 for Harbor Supplies' \
    -annotate "+$((left + 30))+$((top + 100))" '请核对发票金额' \
    -annotate "+$((left + 30))+$((top + 150))" '客户名称：上海星河贸易有限公司' \
    -annotate "+$((left + 30))+$((top + 200))" 'Quarterly shipment report, draft two' \
    "$work/desk.png"
display -window root "$work/desk.png" </dev/null >/dev/null 2>&1 &
background=$!

# The program with the language data beside it, as it is installed.
cp "$exe" "$work/app/dravin.exe"
cp -r "$(dirname "$exe")/tessdata" "$work/app/"
root_win='C:\Dravin Pictures'
root="$WINEPREFIX/drive_c/Dravin Pictures"
printf '[Main]\r\nRootSavePath=%s\r\nInterval=3\r\nTextIndex=True\r\n' "$root_win" \
    >"$work/app/Config.ini"
(cd "$work/app" && setsid "$wine_loader" dravin.exe </dev/null >"$work/dravin.log" 2>&1 &)

pictures() { find "$root" -name '*.jpg' 2>/dev/null | sort; }
has_picture() { [ -n "$(pictures)" ]; }
within --every 0.5 40 has_picture || fail "no picture in '$root'"
# The user's %LOCALAPPDATA%, whatever the user's name in the prefix.
has_index() {
    [ -n "$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/Dravin/*.textindex' 2>/dev/null)" ]
}
within --every 0.5 30 has_index || fail "no index in %LOCALAPPDATA%\\Dravin"

# search WORDS...: the search tool, its output in $work/said and its status in $status.
search() {
    status=0
    timeout 60 "$wine_loader" "$search_exe" "$root_win" "$@" </dev/null >"$work/said" 2>"$work/search.err" ||
        status=$?
    tr -d '\r' <"$work/said" >"$work/said.tmp" && mv "$work/said.tmp" "$work/said"
}
fail_details() { [ ! -f "$work/said" ] || { echo "the last search printed:" >&2; cat "$work/said" "$work/search.err" >&2; }; }
found() {
    search "$@"
    [ "$status" = 0 ]
}
# The indexer reads at the lowest priority: bounded by the clock, as each search is slow too
# on a busy machine.
deadline=$((SECONDS + 150))
until found Invoice; do
    [ "$SECONDS" -lt "$deadline" ] ||
        fail "no picture indexed with 'Invoice' in 150 s (status $status; load $(cat /proc/loadavg))"
    sleep 2
done
# The program ends, so that the index holds still while its words are looked for; cut short,
# as a crash or a shutdown would.
wine_end dravin.exe

# A Windows path the tool printed, as a path here.
unix_path() {
    local path=${1#"$root_win"}
    [ "$path" != "$1" ] || return 1
    printf '%s%s\n' "$root" "${path//\\//}"
}
words=('Invoice' 'invoi' '4711' '发票' '星河' '贸易有限公司' '发票 4711' 'harbor 星河')
for word in "${words[@]}"; do
    read -ra terms <<<"$word"
    search "${terms[@]}"
    [ "$status" = 0 ] || fail "'$word': the search ended with $status"
    mapfile -t paths < <(cut -f2 "$work/said")
    [ "${#paths[@]}" -gt 0 ] || fail "'$word': no path printed"
    for path in "${paths[@]}"; do
        here_path=$(unix_path "$path") || fail "'$word': '$path' is not under $root_win"
        [ -f "$here_path" ] || fail "'$word': '$path' is no file"
    done
    echo "'$word': ${#paths[@]} pictures, the newest read as: $(head -1 "$work/said" | cut -f3)"
    # As JSON too, once: the rest is the Linux program's, tested there.
    [ "$word" = '发票 4711' ] || continue
    search "${terms[@]}" --json
    [ "$status" = 0 ] || fail "'$word': the search with --json ended with $status"
    python3 -c 'import json, sys
hits = json.load(open(sys.argv[1], encoding="utf-8"))
sys.exit([hit["path"] for hit in hits] != sys.argv[2:])' "$work/said" "${paths[@]}" ||
        fail "'$word': --json lists other pictures"
done
for word in 'zebra' '猫咪' 'Invoice 猫咪'; do
    read -ra terms <<<"$word"
    search "${terms[@]}"
    [ "$status" = 1 ] || fail "'$word' (not on screen): the search ended with $status"
done
echo "ok: ${#words[@]} words found in $(pictures | wc -l) pictures"

# Through the window: dravin.exe again, its browsing window opened with its button, the word
# typed into the search box in the left column. It takes no pictures now: a picture of the
# browsing window would carry its outlines into the day's strip and be counted as words
# outlined.
python3 - "$work/app/Config.ini" <<'EOF' || fail "could not stop the schedule in Config.ini"
import re, sys
path = sys.argv[1]
text = open(path, encoding="utf-8-sig", newline="").read()
text = re.sub(r"(?m)^AutoCapture=[^\r\n]*\r?\n", "", text)
text, n = re.subn(r"(?m)^\[Main\]\r?\n", lambda m: m.group(0) + "AutoCapture=False\r\n", text, count=1)
if n != 1:
    sys.exit("no [Main] section")
with open(path, "w", encoding="utf-8", newline="") as f:
    f.write(text)
EOF
(cd "$work/app" && setsid "$wine_loader" dravin.exe </dev/null >>"$work/dravin.log" 2>&1 &)
main_window() { xdotool search --onlyvisible --name '^Dravin' 2>/dev/null | head -n1; }
browser() { xdotool search --onlyvisible --name '^浏览截图$' 2>/dev/null | head -n1; }
within --every 0.5 30 eval '[ -n "$(main_window)" ]' || fail "the window did not appear again"
# click WINDOW X Y: the focus first on the Wine window, which without a window manager Wine may
# hand back to the root.
click() {
    xdotool windowfocus --sync "$1" >/dev/null 2>&1 || true
    sleep 0.3
    xdotool mousemove --window "$1" "$2" "$3" click 1
}
# The 浏览截图 button of the root page: 5,362 and 108 × 25 at 96 DPI, the prefix's.
click "$(main_window)" 59 374
within 10 eval '[ -n "$(browser)" ]' || fail "the browsing window did not open"
window=$(browser)
# The left column at 96 DPI: 8 px margins, the days over 2/5 of it, then a 20 px label and the
# 25 px search box; under the box (and 3 px) the 44 px lines of what was found and of the
# indexer, then the moments in rows of 44 px.
height=$(xwininfo -id "$window" | awk '/Height:/ { print $2 }')
box_top=$((8 + (height - 42) * 2 / 5 + 6 + 20))
first_moment=$((box_top + 25 + 3 + 44 + 22))
search_in_window() {
    click "$window" 108 $((box_top + 12))
    local keys=(End) i
    for ((i = 0; i < 12; i++)); do keys+=(BackSpace); done
    xdotool key "${keys[@]}"
    xdotool type --delay 60 "$1"
    xdotool key Return
    # Off the box, whose tooltip would otherwise come up over the line to be read.
    xdotool mousemove --window "$window" 650 50
}
# status_says PATTERN: whether the line under the search box reads as PATTERN, spaces left out;
# what was read in $status_read.
status_read=""
status_says() {
    import -window "$window" "$work/browse.png"
    convert "$work/browse.png" -crop "210x46+0+$((box_top + 25))" +repage -resize 400% \
        -colorspace Gray -negate "$work/status.png"
    status_read=$(tesseract "$work/status.png" - -l chi_sim --psm 6 2>/dev/null | tr -d '[:space:]')
    [[ $status_read =~ $1 ]]
}
# searched WORD PATTERN: the word searched in the window, and the line under the box reads as
# PATTERN; typed again once, as Wine may have moved the focus away meanwhile.
searched() {
    local attempt
    for attempt in 1 2; do
        search_in_window "$1"
        within --every 0.5 3 status_says "$2" && return 0
        echo "note: the search for '$1' in the window: '$status_read' (attempt $attempt)" >&2
    done
    return 1
}
searched invoice '找到[0-9]+个时刻' ||
    fail "the window's search for 'invoice' shows no moments found; read: $status_read"
echo "the window's search for 'invoice' says: $status_read"
[ "$(outlined "$window")" = 0 ] || fail "words outlined before a found moment was chosen"
click "$window" 108 "$first_moment"
within 5 eval '[ "$(outlined "$window")" -gt 50 ]' ||
    fail "no words outlined on the chosen moment's picture"

searched zebra '没有找到' ||
    fail "the window's search for 'zebra' does not say nothing was found; read: $status_read"
echo "the window's search for 'zebra' says: $status_read"
[ "$(outlined "$window")" = 0 ] || fail "words still outlined after a search that found nothing"
wine_end dravin.exe
echo "ok: found through the window"
