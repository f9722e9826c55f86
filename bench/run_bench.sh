#!/usr/bin/env bash
# Times `corvella-dump --summary` against `yaz-marcdump -i marc -o line` on generated RUSMARC
# files of 100,000 and 1,000,000 records, and the window (offscreen) from a click on the file to
# its first record shown: median wall time and peak memory of several runs each, side by side in
# one run, the ratios dump/yaz and window/dump, and the window's longest stall while it opens.
#
#   bench/run_bench.sh [--runs N] [--files 100k|1m|all] [--pause SECONDS] [--build-dir DIR]
#
# Every run waits --pause seconds (3) first, so that each starts with the memory of the runs
# before it handed back by the system (see run_once).
# The files are generated once into bench/data/ (30% volumes linked by 461, windows-1251, fixed
# seed) and kept for later runs. Missing Debian packages are installed with apt-get.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=3
pause=3
files=all
build=build
seed=2709
while (($#)); do
    case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --files) files="$2"; shift 2 ;;
    --build-dir) build="$2"; shift 2 ;;
    --pause) pause="$2"; shift 2 ;;
    -h | --help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run_bench.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "run_bench.sh: --runs wants a whole number above 0" >&2; exit 2; }
[[ "$pause" =~ ^[0-9]+$ ]] || { echo "run_bench.sh: --pause wants a whole number of seconds" >&2; exit 2; }
case "$files" in
100k) sizes=(100k) ;;
1m) sizes=(1m) ;;
all) sizes=(100k 1m) ;;
*) echo "run_bench.sh: --files wants 100k, 1m or all" >&2; exit 2 ;;
esac

# --- tools -----------------------------------------------------------------------------------
scripts/install-packages.sh yaz time cmake ninja-build g++

# --- build -----------------------------------------------------------------------------------
gen="$build/bin/corvella-gen"
dump="$build/bin/corvella-dump"
window="$build/bin/corvella-bench-window"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || true
fi
jobs=$(nproc)
((jobs > 2)) && jobs=2
if ! cmake --build "$build" --target corvella-gen --parallel "$jobs" >/dev/null 2>&1; then
    # The generator needs only the standard library: build it directly when the project's
    # build cannot (for example while the rest of the tree does not configure).
    echo "cmake could not build corvella-gen; compiling it directly." >&2
    mkdir -p "$build/bin"
    c++ -std=c++20 -O2 -o "$gen" bench/gen/*.cpp
fi
mkdir -p "$build"
if ! cmake --build "$build" --target corvella-dump --parallel "$jobs" >"$build/corvella-dump-build.log" 2>&1; then
    echo "run_bench.sh: corvella-dump did not build (see $build/corvella-dump-build.log):" >&2
    tail -20 "$build/corvella-dump-build.log" >&2
fi
if ! cmake --build "$build" --target corvella-bench-window --parallel "$jobs" >"$build/corvella-bench-window-build.log" 2>&1; then
    echo "run_bench.sh: corvella-bench-window did not build (see $build/corvella-bench-window-build.log)." >&2
fi

# --- data ------------------------------------------------------------------------------------
mkdir -p bench/data
declare -A counts=([100k]=100000 [1m]=1000000)
for s in "${sizes[@]}"; do
    file="bench/data/bench-$s.iso"
    if [ -s "$file" ]; then
        echo "Using $file ($(stat -L -c %s "$file") bytes)."
    else
        echo "Generating $file ..."
        start=$(date +%s%N)
        "$gen" --count "${counts[$s]}" --linked 0.3 --charset cp1251 --seed "$seed" --output "$file.part"
        mv "$file.part" "$file"
        echo "Generated $file in $(awk -v ns=$(($(date +%s%N) - start)) 'BEGIN { printf "%.2f", ns / 1e9 }') s."
    fi
done

# --- timing ----------------------------------------------------------------------------------
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# run_once NAME FILE COMMAND...: one run; appends "seconds kbytes" to $tmp/NAME.
run_once() {
    local name="$1"
    shift
    local start end
    # A pause first: the virtual machines this runs on hand memory freed by the last run back to
    # their host after about two seconds, and fresh memory from the host costs several times
    # more to touch. Every run starts from that state, as a user's first open of the day does.
    sleep "$pause"
    start=$(date +%s%N)
    /usr/bin/time -v -o "$tmp/time.txt" "$@" >"$tmp/stdout.txt" 2>"$tmp/stderr.txt" || {
        echo "  $name failed:" >&2
        cat "$tmp/stderr.txt" "$tmp/time.txt" >&2
        return 1
    }
    end=$(date +%s%N)
    local kb
    kb=$(awk -F': *' '/Maximum resident set size/ { print $2 }' "$tmp/time.txt")
    echo "$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }') $kb" >>"$tmp/$name"
    # corvella-dump --timings: the stage times from inside the program, one line per run.
    grep -o '"type":"timings".*' "$tmp/stderr.txt" | tr -d '{}"' | tr ',' '\n' |
        awk -F: '$1 != "type" { printf "%s%s=%s", sep, $1, $2; sep = " " } END { if (NR) print "" }' >>"$tmp/$name.stages" || true
}

# window_once NAME FILE: one window run; appends "seconds kbytes stallms gauges" to $tmp/NAME,
# where seconds is the time from the click to the first record shown and gauges the number of
# gauge positions the event loop saw while the file opened.
window_once() {
    local name="$1" file="$2"
    run_once "$name.process" env QT_QPA_PLATFORM=offscreen "$window" --runs 1 "$file" || return 1
    local kb gauges
    kb=$(awk '{ print $2 }' "$tmp/$name.process" | tail -1)
    gauges=$(grep -o '"gaugeSeen":\[[0-9,]*\]' "$tmp/stdout.txt" | tr -cd ',0-9' | awk -F, '{ print NF }')
    grep -o '"clickToShownMsMedian":[0-9.]*\|"longestStallMs":[0-9.]*' "$tmp/stdout.txt" | cut -d: -f2 | paste -sd' ' |
        awk -v kb="$kb" -v g="${gauges:-0}" '{ printf "%.3f %s %s %s\n", $1 / 1000, kb, $2, g }' >>"$tmp/$name"
}

# median_stage FILE KEY: the median of one stage over the runs' timings lines.
median_stage() {
    awk -v k="$2" '{ for (i = 1; i <= NF; i++) { split($i, kv, "="); if (kv[1] == k) print kv[2] } }' "$1" >"$1.$2"
    median 1 "$1.$2"
}

# median COLUMN FILE: the median of a column of numbers.
median() {
    sort -g -k"$1","$1" "$2" | awk -v c="$1" '{ v[NR] = $c } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

have_dump=0
[ -x "$dump" ] && have_dump=1
have_window=0
[ -x "$window" ] && have_window=1
results=()
for s in "${sizes[@]}"; do
    file="bench/data/bench-$s.iso"
    bytes=$(stat -L -c %s "$file")
    cat "$file" >/dev/null # into the page cache, so that no tool pays for the first read
    rm -f "$tmp/dump-$s" "$tmp/yaz-$s" "$tmp/window-$s"
    for ((r = 1; r <= runs; r++)); do
        echo "  $s: run $r of $runs"
        # Alternate which tool goes first, so that neither always runs on a warmer machine.
        if ((have_dump && r % 2 == 1)); then
            run_once "dump-$s" "$dump" --summary --timings "$file"
        fi
        run_once "yaz-$s" yaz-marcdump -i marc -o line "$file"
        if ((have_dump && r % 2 == 0)); then
            run_once "dump-$s" "$dump" --summary --timings "$file"
        fi
        if ((have_window)); then
            window_once "window-$s" "$file"
        fi
    done
    results+=("$s $bytes")
done

echo
echo "Median of $runs runs; peak RSS from /usr/bin/time -v (median of the runs)."
printf '%-6s %-40s %10s %12s %10s %12s\n' file command "wall s" "peak RSS MiB" "RSS/file" "dump/yaz"
for line in "${results[@]}"; do
    read -r s bytes <<<"$line"
    file="bench/data/bench-$s.iso"
    yaz_s=$(median 1 "$tmp/yaz-$s")
    yaz_kb=$(median 2 "$tmp/yaz-$s")
    if ((have_dump)); then
        dump_s=$(median 1 "$tmp/dump-$s")
        dump_kb=$(median 2 "$tmp/dump-$s")
        printf '%-6s %-40s %10.2f %12.1f %10.2f %12.2f\n' "$s" "corvella-dump --summary" "$dump_s" \
            "$(awk -v k="$dump_kb" 'BEGIN { print k / 1024 }')" \
            "$(awk -v k="$dump_kb" -v b="$bytes" 'BEGIN { print k * 1024 / b }')" \
            "$(awk -v d="$dump_s" -v y="$yaz_s" 'BEGIN { print d / y }')"
    else
        printf '%-6s %-40s %s\n' "$s" "corvella-dump --summary" "(skipped: $dump not built yet)"
    fi
    printf '%-6s %-40s %10.2f %12.1f %10.2f %12s\n' "$s" "yaz-marcdump -i marc -o line" "$yaz_s" \
        "$(awk -v k="$yaz_kb" 'BEGIN { print k / 1024 }')" \
        "$(awk -v k="$yaz_kb" -v b="$bytes" 'BEGIN { print k * 1024 / b }')" "-"
    if ((have_window)) && [ -s "$tmp/window-$s" ]; then
        win_s=$(median 1 "$tmp/window-$s")
        win_kb=$(median 2 "$tmp/window-$s")
        printf '%-6s %-40s %10.2f %12.1f %10.2f %12s\n' "$s" "window: click to first record" "$win_s" \
            "$(awk -v k="$win_kb" 'BEGIN { print k / 1024 }')" \
            "$(awk -v k="$win_kb" -v b="$bytes" 'BEGIN { print k * 1024 / b }')" "-"
    fi
    echo "       ($file: $bytes bytes)"
done

if ((have_dump)); then
    echo
    echo "Stages of corvella-dump --summary in ms (median of the runs, from --timings):"
    stages=(load split catalogue tree firstShow total)
    printf '%-6s' file
    printf ' %10s' "${stages[@]}"
    echo
    for line in "${results[@]}"; do
        read -r s bytes <<<"$line"
        printf '%-6s' "$s"
        for k in "${stages[@]}"; do
            printf ' %10s' "$(median_stage "$tmp/dump-$s.stages" "$k")"
        done
        echo
    done
    echo "(load: read and decode into the text buffer; split: record spans; catalogue: the catalogue"
    echo " pass; tree: root and child passes and layout; firstShow: the first record shown)"
fi

echo
echo "Goals: corvella-dump at most 0.50 of yaz-marcdump's time; peak RSS at most 2.5 times the file;"
echo "the window's click to first record at most 1.5 times corvella-dump on the 100k file."
if ((have_dump)); then
    for line in "${results[@]}"; do
        read -r s bytes <<<"$line"
        ratio=$(awk -v d="$(median 1 "$tmp/dump-$s")" -v y="$(median 1 "$tmp/yaz-$s")" 'BEGIN { printf "%.2f", d / y }')
        rss=$(awk -v k="$(median 2 "$tmp/dump-$s")" -v b="$bytes" 'BEGIN { printf "%.2f", k * 1024 / b }')
        verdict() { awk -v v="$1" -v l="$2" 'BEGIN { print (v <= l) ? "met" : "NOT met" }'; }
        printf '%-6s time dump/yaz %5s (goal 0.50: %s)   peak RSS/file %5s (goal 2.50: %s)\n' "$s" \
            "$ratio" "$(verdict "$ratio" 0.50)" "$rss" "$(verdict "$rss" 2.50)"
        if ((have_window)) && [ -s "$tmp/window-$s" ]; then
            wratio=$(awk -v w="$(median 1 "$tmp/window-$s")" -v d="$(median 1 "$tmp/dump-$s")" 'BEGIN { printf "%.2f", w / d }')
            wrss=$(awk -v k="$(median 2 "$tmp/window-$s")" -v b="$bytes" 'BEGIN { printf "%.2f", k * 1024 / b }')
            stall=$(sort -g -k3,3 "$tmp/window-$s" | tail -1 | awk '{ print $3 }')
            gauges=$(sort -g -k4,4 "$tmp/window-$s" | head -1 | awk '{ print $4 }')
            # The ratio is the 100k file's goal; on the 1M file the window must stay within the
            # dump's memory goal and keep repainting.
            if [ "$s" = 100k ]; then
                printf '%-6s time window/dump %5s (goal 1.50: %s)   window peak RSS/file %5s   longest stall %s ms   gauge positions seen %s\n' "$s" \
                    "$wratio" "$(verdict "$wratio" 1.50)" "$wrss" "$stall" "$gauges"
            else
                printf '%-6s time window/dump %5s   window peak RSS/file %5s (goal 2.50: %s)   longest stall %s ms   gauge positions seen %s\n' "$s" \
                    "$wratio" "$wrss" "$(verdict "$wrss" 2.50)" "$stall" "$gauges"
            fi
        fi
    done
fi
