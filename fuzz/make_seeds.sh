#!/usr/bin/env bash
# Fills fuzz/corpus-<target>/ (not committed) with seeds: the committed ones of fuzz/seeds/,
# the real files of ../shared/corpus/ (when present) and the repository's data/ files.
# Files above a target's input cap are left out. Safe to run again.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
shared="${CORVELLA_SHARED_CORPUS:-$root/../shared/corpus}"

# place <target> <cap in bytes> <file>...
place() {
    local target=$1 cap=$2
    shift 2
    local dir="$here/corpus-$target"
    mkdir -p "$dir"
    for f in "$@"; do
        [ -f "$f" ] || continue
        [ "$(stat -c %s "$f")" -le "$cap" ] || continue
        cp -f "$f" "$dir/$(basename "$f")"
    done
}

place open 65536 "$here"/seeds/open/* "$shared"/*.iso "$shared"/*.mrc "$shared"/*.marc "$shared"/*.dat \
    "$root"/data/samples/*.iso
place export 65536 "$here"/seeds/open/* "$shared"/*.iso "$shared"/*.mrc "$shared"/*.marc "$shared"/*.dat \
    "$root"/data/samples/*.iso
place textlines 262144 "$here"/seeds/textlines/* "$root"/data/Setting/*
place settings 131072 "$here"/seeds/settings/*
for t in open textlines settings export; do
    echo "corpus-$t: $(find "$here/corpus-$t" -type f | wc -l) files"
done
