#!/usr/bin/env bash
# Compares what two builds of corvella-dump print, byte for byte, over files and option sets:
# the check to run before and after a change that must not change the dump's output.
#
#   bench/compare_dumps.sh OLD_DUMP NEW_DUMP [FILE|FOLDER]...
#
# Without files it takes the sample files and, when it is there, every file of ../shared/corpus.
# Option sets: detection (default), --charset 0..6, --all-records --unsorted, --progress,
# --text, --text --summary. Prints one line per difference and a count; exits 1 on any.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/compare_files.sh
source bench/compare_files.sh
start_comparison "$0" 2,9 "$@"
optionSets=("" "--charset 0" "--charset 1" "--charset 2" "--charset 3" "--charset 4" "--charset 5" "--charset 6"
    "--all-records --unsorted" "--progress" "--text" "--text --summary")
for f in "${files[@]}"; do
    for options in "${optionSets[@]}"; do
        # shellcheck disable=SC2086
        "$old" $options --data data/Setting "$f" >"$scratch/old" 2>&1 || echo "exit $?" >>"$scratch/old"
        # shellcheck disable=SC2086
        "$new" $options --data data/Setting "$f" >"$scratch/new" 2>&1 || echo "exit $?" >>"$scratch/new"
        runs=$((runs + 1))
        if ! cmp -s "$scratch/old" "$scratch/new"; then
            echo "differs: $f ${options:-(detection)}"
            differences=$((differences + 1))
        fi
    done
done
echo "compare_dumps: ${#files[@]} files, $runs runs, $differences differing"
[ "$differences" -eq 0 ]
