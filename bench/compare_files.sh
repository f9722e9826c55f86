# Sourced by the comparison scripts: fills the array files with the files to compare, from the
# files and folders given, or without any from the sample files and, when it is there, every
# file of ../shared/corpus. Run from the repository's root.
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
