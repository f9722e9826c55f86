# shellcheck shell=bash
# Sourced by the comparison scripts, from the repository's root.

# start_comparison SCRIPT USAGE_LINES OLD NEW [FILE|FOLDER]...: prints the lines USAGE_LINES
# (sed's "first,last") of SCRIPT's header and exits 2 without two builds; otherwise sets old and
# new, gathers the files (gather_files), makes the folder scratch (removed at exit) and starts the
# counters runs and differences at 0.
# shellcheck disable=SC2034 # old, new, runs and differences are the sourcing script's.
start_comparison() {
    local script="$1" usage="$2"
    shift 2
    [ $# -ge 2 ] || { sed -n "${usage}p" "$script" | sed 's/^# \{0,1\}//'; exit 2; }
    old="$1"
    new="$2"
    shift 2
    gather_files "$@"
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    runs=0
    differences=0
}

# Fills the array files with the files to compare, from the files and folders given, or without
# any from the sample files and, when it is there, every file of ../shared/corpus.
gather_files() {
    local inputs=("$@")
    if [ ${#inputs[@]} -eq 0 ]; then
        inputs=(data/samples)
        [ -d ../shared/corpus ] && inputs+=(../shared/corpus)
    fi
    files=()
    local input f
    for input in "${inputs[@]}"; do
        if [ -d "$input" ]; then
            while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$input" -type f ! -name '*.md' ! -name '*.txt' -print0 | sort -z)
        else
            files+=("$input")
        fi
    done
}
