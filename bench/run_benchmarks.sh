#!/usr/bin/env bash
# Runs bench_encode once and bench_capture at 1080p, 4K and 8K (each on an Xvfb of that size),
# RUNS times each, bench_browse and bench_search with RUNS repetitions (bench_search makes its
# month of text once, in the build folder, and reuses it) and bench_text_index once (its figures
# are CPU times and shares of words, steady from run to run); keeps every log in OUT, and prints
# for every summary line the median of the runs and their range. Benchmark figures are only as
# quiet as the machine: the load average is printed before and after each run.
#   bench/run_benchmarks.sh [BUILD_DIR] [OUT] [RUNS]
set -euo pipefail
build=${1:-build/ci}
out=${2:-$(mktemp -d -t dravin-bench-XXXXXX)}
runs=${3:-3}
mkdir -p "$out"
source "$(dirname "$0")/../tests/lib/xvfb.bash"

load() { cut -d' ' -f1-3 /proc/loadavg; }

for run in $(seq 1 "$runs"); do
    echo "bench_encode run $run (load $(load))"
    "$build/bench/bench_encode" >"$out/encode-$run.log" 2>&1
    echo "  done (load $(load))"
done

echo "bench_browse, $runs repetitions (load $(load))"
"$build/bench/bench_browse" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
    >"$out/browse.log" 2>&1
echo "  done (load $(load))"

echo "bench_search, $runs repetitions (load $(load))"
"$build/bench/bench_search" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
    >"$out/search.log" 2>&1
echo "  done (load $(load))"

if [ -x "$build/bench/bench_text_index" ]; then
    echo "bench_text_index (load $(load))"
    "$build/bench/bench_text_index" >"$out/text-index.log" 2>&1
    echo "  done (load $(load))"
fi

for size in 1920x1080 3840x2160 7680x4320; do
    xvfb_start --size "$size" || { echo "could not start Xvfb at $size" >&2; exit 1; }
    xvfb=$xvfb_pid
    for run in $(seq 1 "$runs"); do
        echo "bench_capture $size run $run (load $(load))"
        # The deletion does not depend on the screen: it is measured with the first size only.
        deletions=0
        [ "$size" = 1920x1080 ] && deletions=${DRAVIN_BENCH_DELETE_FILES:-86400}
        DISPLAY=$xvfb_display DRAVIN_BENCH_DELETE_FILES=$deletions \
            "$build/bench/bench_capture" >"$out/capture-$size-$run.log" 2>&1
        echo "  done (load $(load))"
    done
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
done

# Every summary line ("  label   number …") under its heading, over the runs of one program.
summarize() {
    awk -v runs="$runs" '
        FNR == 1 { on = 0 }
        /^(JPEG encode at|Capture at)/ { on = 1; section = ""; next }
        !on { next }
        /^[^ ]/ { section = $0; sub(/:$/, "", section); next }
        match($0, /^  +[^ ]+( [^ ]+)*  +-?[0-9.]+/) {
            line = substr($0, 1, RLENGTH)
            value = line; sub(/.* /, "", value)
            label = line; sub(/  +-?[0-9.]+$/, "", label); sub(/^ +/, "", label)
            key = section " | " label
            if (!(key in count)) order[++keys] = key
            v[key, ++count[key]] = value + 0
        }
        END {
            for (k = 1; k <= keys; ++k) {
                key = order[k]; n = count[key]
                for (i = 1; i <= n; ++i) s[i] = v[key, i]
                for (i = 2; i <= n; ++i)
                    for (j = i; j > 1 && s[j - 1] > s[j]; --j) { t = s[j]; s[j] = s[j - 1]; s[j - 1] = t }
                median = n % 2 ? s[(n + 1) / 2] : (s[n / 2] + s[n / 2 + 1]) / 2
                printf "%-70s median %10.3f   range %10.3f … %10.3f   (%d runs)\n", key, median, s[1], s[n], n
            }
        }' "$@"
}

echo
echo "== bench_encode: medians over $runs runs (ms, or a ratio) =="
summarize "$out"/encode-*.log
for size in 1920x1080 3840x2160 7680x4320; do
    echo
    echo "== bench_capture $size: medians over $runs runs (ms, or a ratio) =="
    summarize "$out"/capture-"$size"-*.log
done
echo
echo "== bench_browse: medians over $runs repetitions (decode: CPU time, pictures/s; day open: wall time) =="
grep -E '_median ' "$out/browse.log" || true
if [ -f "$out/text-index.log" ]; then
    echo
    echo "== bench_text_index: recognition quality, indexer CPU per picture, replayed screens =="
    grep -vE '^(Estimating|Detected|Warning|QStandardPaths)' "$out/text-index.log" || true
fi
echo
echo "== bench_search: medians over $runs repetitions (wall time of one search, ms) =="
grep -E '^(Made|The month|Index:)' "$out/search.log" || true
grep -E '_median ' "$out/search.log" || true
echo
echo "logs in $out"
