# Sourced by the test scripts (end-to-end, Wayland): how a check fails, how a condition is
# waited for, and the program's first picture.

# fail MESSAGE...: says what went wrong, shows what there is to see, and ends the script with 1.
# What there is to see: each file of fail_logs that exists (the program's log, say), then
# whatever the script's own fail_details function prints.
fail_logs=()
fail() {
    echo "FAIL: $*" >&2
    local log
    for log in "${fail_logs[@]}"; do
        if [ -f "$log" ]; then cat "$log" >&2; fi
    done
    if declare -F fail_details >/dev/null; then fail_details; fi
    exit 1
}

# within [--every STEP] SECONDS COMMAND...: true as soon as COMMAND succeeds, tried at once and
# then every STEP seconds (default 0.1) until SECONDS have passed; false after that. The tries
# are counted, not timed: a slow command gets its full number of tries.
within() {
    # Names of their own: a condition given to eval sees the caller's variables, not these.
    local _within_step=0.1 _within_tries
    if [ "$1" = --every ]; then
        _within_step=$2
        shift 2
    fi
    _within_tries=$(awk -v s="$1" -v e="$_within_step" 'BEGIN { printf "%d", s / e + 0.5 }')
    shift
    while true; do
        "$@" && return 0
        [ "$_within_tries" -le 0 ] && return 1
        _within_tries=$((_within_tries - 1))
        sleep "$_within_step"
    done
}

_first_picture() { # FOLDER PID
    picture=$({ find "$1" -name '*.jpg' 2>/dev/null || true; } | sort | head -1)
    [ -n "$picture" ] && return 0
    [ -z "$2" ] || kill -0 "$2" 2>/dev/null || fail "the program ended"
    return 1
}

# wait_for_picture FOLDER SECONDS [PID]: waits for the first picture (by name) in FOLDER and
# puts its path in $picture; false after SECONDS. With PID, fails at once when that program
# has ended instead of waiting on.
wait_for_picture() {
    picture=""
    within "$2" _first_picture "$1" "${3:-}"
}

# end_program [SIGNAL]: ends the program the script started ($pid), if one runs, and waits for
# it; SIGNAL defaults to TERM.
end_program() {
    if [ -n "${pid:-}" ]; then
        kill "-${1:-TERM}" "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    pid=""
}

# scratch_program EXE: the program copied into a scratch folder, $work, as $work/bin/dravin,
# with a home of its own ($work/home as HOME and XDG_CONFIG_HOME). When the script ends, the
# program it started as $pid ends (with $end_signal, default TERM), then the script's own
# cleanup_also runs if it has one, then the folder goes.
scratch_program() {
    work=$(mktemp -d)
    pid=""
    trap _scratch_cleanup EXIT
    mkdir -p "$work/bin" "$work/home"
    cp "$1" "$work/bin/dravin"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
}
_scratch_cleanup() {
    end_program "${end_signal:-TERM}"
    if declare -F cleanup_also >/dev/null; then cleanup_also; fi
    rm -rf "$work"
}

# column_says WINDOW WIDTH up|down PATTERN: whether a line in the left WIDTH pixels of a window
# (the browsing window's day list, search box, what the search found) reads as PATTERN, spaces
# left out; what was read in $column_read. Read by Tesseract in overlapping strips, enlarged and
# made dark on light, all in one run (its language data loads once); the first strip that
# matches, from the top or from the bottom, is taken: the line under the search box moves with
# what was found.
column_read=""
column_says() {
    local window=$1 width=$2 from=$3 pattern=$4 dir height y
    dir=$(mktemp -d)
    import -window "$window" "$dir/window.png"
    height=$(identify -format '%h' "$dir/window.png")
    for ((y = 0; y + 24 <= height; y += 24)); do
        convert "$dir/window.png" -crop "${width}x48+0+$y" +repage -resize 400% -colorspace Gray \
            -negate "$dir/strip-$(printf %05d "$y").png"
    done
    if [ "$from" = up ]; then
        ls "$dir"/strip-*.png >"$dir/list"
    else
        ls -r "$dir"/strip-*.png >"$dir/list"
    fi
    # One page of text per strip, each ended by a form feed.
    local pages page
    mapfile -d $'\f' pages < <(tesseract "$dir/list" - -l chi_sim --psm 6 2>/dev/null)
    rm -rf "$dir"
    column_read="(nothing that matches $pattern)"
    for page in "${pages[@]}"; do
        page=${page//[[:space:]]/}
        if [[ $page =~ $pattern ]]; then
            column_read=$page
            return 0
        fi
    done
    return 1
}

# outlined WINDOW: how many of the window's pixels have the colour found words are outlined in.
outlined() {
    import -window "$1" png:- | convert - -alpha off -fuzz 12% -fill black +opaque '#ffa000' \
        -fill white -opaque '#ffa000' -format '%[fx:round(mean*w*h)]' info:
}
