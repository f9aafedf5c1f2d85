#!/usr/bin/env bash
# The real program with its text index on, on a screen that shows known Chinese and English
# text: once a picture is indexed, `dravin --search` finds each word on it (a word, part of a
# word, digits, a Chinese pair, a mix) and prints a picture that exists, as lines and as JSON,
# and finds nothing for words that were never on screen; then the browsing window's search
# box finds the same picture.
set -euo pipefail
if [ -z "${DRAVIN_TEST_OWN_BUS:-}" ]; then
    # --browse reaches the running program over the session bus: a private one, gone with the
    # test (and with every program on it).
    exec env DRAVIN_TEST_OWN_BUS=1 dbus-run-session -- "$0" "$@"
fi
exe=$1
source "$(dirname "$0")/../lib/checks.bash"
command -v tesseract >/dev/null || fail "tesseract is not installed (scripts/install-deps.sh)"
scratch_program "$exe"
unset XDG_PICTURES_DIR
export XDG_DATA_HOME="$work/home/.local/share"
ini="$work/bin/Config.ini"
folder="$work/home/Pictures/$(date +%F)"
fail_logs=("$work/log")
# What there was to read, when a word is not found: how many pictures the index holds, and
# what Tesseract reads on its own in the newest picture's text window.
fail_details() {
    local file newest
    for file in "$XDG_DATA_HOME"/dravin/*.textindex; do
        [ -f "$file" ] || continue
        echo "pictures in $file: $(python3 -c 'import sqlite3, sys
print(sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True).execute(
    "select count(*) from pictures").fetchone()[0])' "$file" 2>&1)" >&2
    done
    newest=$({ find "$folder" -name '*.jpg' 2>/dev/null || true; } | sort | tail -1)
    if [ -n "$newest" ]; then
        echo "Tesseract reads in $newest:" >&2
        convert "$newest" -crop 720x340+0+0 +repage "$work/text.png" &&
            tesseract "$work/text.png" - -l chi_sim+eng 2>/dev/null >&2 || true
    fi
    [ ! -f "$work/said" ] || { echo "the last search printed:" >&2; cat "$work/said" >&2; }
    # The indexer reads only when a core is idle.
    echo "load: $(cat /proc/loadavg)" >&2
}

# A window of text a user might have open, in a font Debian ships for Chinese, at a size UI text
# has, top left; the program's own window goes to the bottom right, out of its way.
read -r width height < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
convert -size "${width}x${height}" xc:'#f4f4f4' \
    -fill white -stroke '#c8c8c8' -draw 'rectangle 20,20 700,330' -stroke none \
    -font Noto-Sans-CJK-SC -fill '#222222' -pointsize 16 \
    -annotate +50+70 'Invoice INV-004711 for Harbor Supplies' \
    -annotate +50+120 '请核对发票金额' \
    -annotate +50+170 '客户名称：上海星河贸易有限公司' \
    -annotate +50+220 'Quarterly shipment report, draft two' \
    "$work/desk.png"
display -window root "$work/desk.png" &
background=$!
cleanup_also() { kill "$background" 2>/dev/null || true; }

# A display left idle for long has its screen saver on, and the program then takes no pictures.
xset s reset 2>/dev/null || true
printf '[Main]\nAutoCapture=True\nInterval=3\nTextIndex=True\n' >"$ini"
"$work/bin/dravin" >"$work/log" 2>&1 &
pid=$!
wait_for_picture "$folder" 40 "$pid" || fail "no picture in 40 s"
main_window() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1; }
within 5 eval '[ -n "$(main_window)" ]' || fail "the window is not shown"
read -r w h < <(xwininfo -id "$(main_window)" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
xdotool windowmove "$(main_window)" $((width - w)) $((height - h))

# search WORDS...: `dravin --search` as a script runs it, its output in $work/said and its
# status in $status.
search() {
    status=0
    timeout 20 "$work/bin/dravin" --search "$@" >"$work/said" 2>"$work/search.err" || status=$?
}
found() {
    kill -0 "$pid" 2>/dev/null || fail "the program ended"
    search "$@"
    [ "$status" = 0 ]
}
# The indexer runs at the lowest priority, after the pictures: on a busy machine it may take
# a while to read the first one, and with every core busy it waits.
# Bounded by the clock, not by tries: on such a machine each search is slow too.
deadline=$((SECONDS + 150))
until found Invoice; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no picture indexed with 'Invoice' in 150 s (status $status)"
    sleep 1
done
# The program ends, so that the index holds still while its words are looked for: a search
# needs no program running.
end_program

# Words that are on screen. Each must be found, newest first, in pictures that exist.
words=(
    'Invoice'         # a whole word, as written
    'invoi'           # the start of a word, in other case
    'shipment'        # a word inside a line
    '4711'            # digits, also inside INV-004711
    '发票'            # a Chinese pair inside a line with no spaces
    '星河'            # another pair
    '贸易有限公司'    # a longer Chinese run
    '发票 4711'       # Chinese and digits, both on the picture
    'harbor 星河'     # English and Chinese from different lines
)
for word in "${words[@]}"; do
    read -ra terms <<<"$word"
    search "${terms[@]}"
    [ "$status" = 0 ] || fail "'$word': --search ended with $status: $(cat "$work/search.err")"
    mapfile -t paths < <(cut -f2 "$work/said")
    [ "${#paths[@]}" -gt 0 ] || fail "'$word': no path printed"
    for path in "${paths[@]}"; do
        [ -f "$path" ] || fail "'$word': printed '$path', which is no file"
        case $path in
            "$folder"/*.jpg) ;;
            *) fail "'$word': printed '$path', not a picture of today's folder" ;;
        esac
    done
    # Newest first: the times descend.
    cut -f1 "$work/said" | LC_ALL=C sort -rc 2>/dev/null ||
        fail "'$word': not newest first"
    echo "'$word': ${#paths[@]} pictures, the newest read as: $(head -1 "$work/said" | cut -f3)"

    # The same pictures as JSON, with the line the words were found in.
    search "${terms[@]}" --json
    [ "$status" = 0 ] || fail "'$word': --search --json ended with $status"
    python3 - "$work/said" "$word" "${paths[@]}" <<'EOF' || fail "'$word': --json output"
import json, sys
said, word, paths = sys.argv[1], sys.argv[2], sys.argv[3:]
with open(said, encoding="utf-8") as f:
    hits = json.load(f)
listed = [hit["path"] for hit in hits]
if listed != paths:
    sys.exit(f"JSON lists {listed}, the lines {paths}")
for hit in hits:
    if not hit["day"] or not hit["time"]:
        sys.exit(f"no day or time in {hit}")
    if not any(term.lower() in hit["line"].lower() for term in word.split()):
        sys.exit(f"line {hit['line']!r} holds no term of {word!r}")
EOF
done

# Words that never were on screen: nothing found, status 1, nothing printed.
for word in 'zebra' '猫咪' 'Invoice 猫咪'; do
    read -ra terms <<<"$word"
    search "${terms[@]}"
    [ "$status" = 1 ] || fail "'$word' (not on screen): --search ended with $status"
    [ ! -s "$work/said" ] || fail "'$word' (not on screen): printed $(cat "$work/said")"
    search "${terms[@]}" --json
    [ "$status" = 1 ] || fail "'$word' (not on screen): --search --json ended with $status"
    python3 -c 'import json, sys; sys.exit(json.load(open(sys.argv[1])) != [])' "$work/said" ||
        fail "'$word' (not on screen): --json printed $(cat "$work/said")"
done
echo "--search found ${#words[@]} words"

# Through the window: the program again, with its browsing window open (--browse starts it when
# none runs). The words are typed into the search box under the day list, reached from the
# list with Tab.
# It takes no pictures now: a picture of the browsing window would carry its outlines into the
# day's strip and be counted as words outlined.
sed -i 's/^AutoCapture=.*/AutoCapture=False/' "$ini"
grep -q '^AutoCapture=False' "$ini" || fail "could not stop the schedule in $ini"
"$work/bin/dravin" --browse >>"$work/log" 2>&1 &
pid=$!
browser() { xdotool search --all --onlyvisible --pid "$pid" --name '^浏览截图$' 2>/dev/null | head -1; }
within 10 eval '[ -n "$(browser)" ]' || fail "--browse opened no browsing window"
window=$(browser)
xdotool windowraise "$window"
search_in_window() {
    xdotool mousemove --window "$window" 90 100 click 1
    sleep 0.3
    xdotool key Tab ctrl+a
    xdotool type --delay 50 "$1"
    xdotool key Return
}
search_in_window invoice
within --every 0.5 2 column_says "$window" 195 up '找到[0-9]+个时刻' ||
    fail "the window's search for 'invoice' shows no moments found; read: $column_read"
echo "the window's search for 'invoice' says: $column_read"
before=$(outlined "$window")
[ "$before" = 0 ] || fail "words outlined before a found moment was chosen ($before pixels)"
# The list of moments takes the focus (Tab) and a row is chosen (Down): its picture is shown
# with the words outlined.
xdotool key Tab Down
within 5 eval '[ "$(outlined "$window")" -gt 50 ]' || fail "no words outlined on the chosen moment's picture"

search_in_window zebra
within --every 0.5 2 column_says "$window" 195 down '没有找到' ||
    fail "the window's search for 'zebra' does not say nothing was found; read: $column_read"
echo "the window's search for 'zebra' says: $column_read"
[ "$(outlined "$window")" = 0 ] || fail "words still outlined after a search that found nothing"
echo "PASS"
