#!/usr/bin/env bash
# Compares what two builds of corvella-dump export, byte for byte, in every export format, over
# files and character sets: the check to run before and after a change to the export that must
# not change what it writes. Both the exported file and what the dump prints are compared.
#
#   bench/compare_exports.sh OLD_DUMP NEW_DUMP [FILE|FOLDER]...
#
# Without files it takes the sample files and, when it is there, every file of ../shared/corpus.
# Option sets: detection (default), --charset 0..6, --tolerant. Prints one line per difference
# and a count; exits 1 on any.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/compare_files.sh
source bench/compare_files.sh
start_comparison "$0" 2,10 "$@"
optionSets=("" "--charset 0" "--charset 1" "--charset 2" "--charset 3" "--charset 4" "--charset 5" "--charset 6" "--tolerant")
for f in "${files[@]}"; do
    for options in "${optionSets[@]}"; do
        for format in iso2709 marcxml mnemonic json; do
            # shellcheck disable=SC2086
            "$old" $options --summary --data data/Setting --export "$format" --output "$scratch/old.out" "$f" >"$scratch/old" 2>&1 || echo "exit $?" >>"$scratch/old"
            # shellcheck disable=SC2086
            "$new" $options --summary --data data/Setting --export "$format" --output "$scratch/new.out" "$f" >"$scratch/new" 2>&1 || echo "exit $?" >>"$scratch/new"
            runs=$((runs + 1))
            if ! cmp -s "$scratch/old" "$scratch/new" || ! cmp -s "$scratch/old.out" "$scratch/new.out"; then
                echo "differs: $f ${options:-(detection)} $format"
                differences=$((differences + 1))
            fi
            rm -f "$scratch"/old.out "$scratch"/new.out
        done
    done
done
echo "compare_exports: ${#files[@]} files, $runs runs, $differences differing"
[ "$differences" -eq 0 ]
