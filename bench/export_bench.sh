#!/usr/bin/env bash
# Times corvella-dump opening a file against opening it and exporting every record, in each
# export format: the median wall time of several runs, and the export's share as a ratio to
# the open. The exports go to a temporary folder (--out-dir) and are removed after each run.
#
#   bench/export_bench.sh [--runs N] [--build-dir DIR] [--out-dir DIR] [FILE]
#
# FILE defaults to bench/data/bench-1m.iso (made by bench/run_bench.sh --files 1m).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=3
build=build
outdir=
file=bench/data/bench-1m.iso
while (($#)); do
    case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --build-dir) build="$2"; shift 2 ;;
    --out-dir) outdir="$2"; shift 2 ;;
    -h | --help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) file="$1"; shift ;;
    esac
done
[ -s "$file" ] || { echo "export_bench.sh: no file $file (bench/run_bench.sh --files 1m makes it)" >&2; exit 2; }
dump="$build/bin/corvella-dump"
cmake --build "$build" --target corvella-dump >/dev/null
tmp=$(mktemp -d ${outdir:+-p "$outdir"})
trap 'rm -rf "$tmp"' EXIT

# median_seconds COMMAND...: the median wall time of $runs runs, in seconds.
median_seconds() {
    local times=()
    for ((i = 0; i < runs; i++)); do
        local start=$(date +%s%N)
        "$@" >/dev/null
        times+=($(($(date +%s%N) - start)))
        rm -f "$tmp"/out.*
    done
    printf '%s\n' "${times[@]}" | sort -n | awk -v n="$runs" 'NR == int((n + 1) / 2) { printf "%.2f", $1 / 1e9 }'
}

open=$(median_seconds "$dump" --summary "$file")
echo "open: ${open} s ($(stat -L -c %s "$file") bytes, $runs runs)"
for format in iso2709 marcxml mnemonic json; do
    both=$(median_seconds "$dump" --summary --export "$format" --output "$tmp/out.$format" "$file")
    "$dump" --summary --export "$format" --output "$tmp/out.$format" "$file" >/dev/null
    bytes=$(stat -c %s "$tmp/out.$format")
    rm -f "$tmp/out.$format"
    awk -v f="$format" -v o="$open" -v b="$both" -v n="$bytes" \
        'BEGIN { printf "%-9s export %.2f s (open and export %.2f s), %.2f x the open, %.0f bytes written\n", f, b - o, b, (b - o) / o, n }'
done
