#!/usr/bin/env bash
# Memory and time of an open over crafted shapes of input, against the memory goals: the peak
# of an open at most 3 times the file plus 100 MiB, the text tab's line index at most 4 bytes a
# line, and the memory of a file given back when another one is opened.
#
#   bench/shapes_bench.sh [--build-dir DIR] [--scale 1|small] [--pause SECONDS]
#
# Shapes (bench/make_shapes.py, written once into bench/data/shapes/): 50 MiB of record
# terminators, 100 MiB of line feeds, 1,000,000 tiny records, one record of 40 MiB, 10 MiB of
# records of one byte each. For each it
# runs, one after another with a pause before each:
#   dump      corvella-dump --summary FILE
#   export    the same with --export iso2709 into a temporary file
#   window    corvella-bench-window FILE, then a sample file in the same window (the memory
#             left after it is what the shape's open kept)
#   text tab  corvella-bench-window --text-tab FILE: the open, then the tab "Текст файла"
#             shown and its line index completed
# and prints wall time and peak RSS (/usr/bin/time) with "met" or "NOT met" per goal. Last,
# corvella-bench-keys builds a million records whose identifiers are aimed at the identifier
# index's seed against as many ordinary ones, with its own verdict.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
scale=1
pause=3
while (($#)); do
    case "$1" in
    --build-dir) build="$2"; shift 2 ;;
    --scale) scale="$2"; shift 2 ;;
    --pause) pause="$2"; shift 2 ;;
    -h | --help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "shapes_bench.sh: unknown option $1" >&2; exit 2 ;;
    esac
done

dump="$build/bin/corvella-dump"
window="$build/bin/corvella-bench-window"
for tool in "$dump" "$window"; do
    [ -x "$tool" ] || { echo "shapes_bench.sh: $tool is missing; build it first (cmake --build $build --target $(basename "$tool"))" >&2; exit 1; }
done
[ -x /usr/bin/time ] || scripts/install-packages.sh time

dir="bench/data/shapes"
[ "$scale" = small ] && dir="bench/data/shapes-small"
if [ ! -s "$dir/onebyte.iso" ]; then
    echo "Writing the shapes into $dir ..."
    python3 bench/make_shapes.py --scale "$scale" "$dir"
fi
sample=data/samples/sample-cp1251.iso
export QT_QPA_PLATFORM=offscreen

# Runs a command after the pause; sets wall (s) and peak (MB), and out to its standard output.
measure() {
    sleep "$pause"
    local times
    times=$(mktemp)
    out=$(/usr/bin/time -f '%e %M' -o "$times" "$@" 2>/dev/null) || { echo "shapes_bench.sh: failed: $*" >&2; rm -f "$times"; return 1; }
    read -r wall kb <"$times"
    rm -f "$times"
    peak=$(awk -v kb="$kb" 'BEGIN { printf "%.0f", kb / 1024 }')
}
# The value of a field of the last JSON line of $out that names the file $1.
field() { grep "\"file\":\"$1\"" <<<"$out" | tail -1 | grep -o "\"$2\":[^,}]*" | cut -d: -f2; }
verdict() { awk -v v="$1" -v goal="$2" 'BEGIN { print (v <= goal) ? "met" : "NOT met" }'; }

printf '%-16s %9s %11s %9s %9s %8s  %s\n' shape "file MiB" "goal MiB" "run" "wall s" "peak MiB" "goal"
for shape in terminators linefeeds tiny huge onebyte; do
    file="$dir/$shape.iso"
    mb=$(awk -v b="$(stat -L -c %s "$file")" 'BEGIN { printf "%.1f", b / 1048576 }')
    goal=$(awk -v m="$mb" 'BEGIN { printf "%.0f", 3 * m + 100 }')

    measure "$dump" --summary --data data/Setting "$file"
    printf '%-16s %9s %11s %9s %9s %8s  %s\n' "$shape" "$mb" "$goal" dump "$wall" "$peak" "$(verdict "$peak" "$goal")"

    exported=$(mktemp)
    measure "$dump" --summary --data data/Setting --export iso2709 --output "$exported" "$file"
    rm -f "$exported"
    printf '%-16s %9s %11s %9s %9s %8s  %s\n' "" "" "" export "$wall" "$peak" "$(verdict "$peak" "$goal")"

    measure "$window" --runs 1 --data data/Setting "$file" "$sample"
    kept=$(field "$(basename "$sample")" rssAfterMb)
    printf '%-16s %9s %11s %9s %9s %8s  %s\n' "" "" "" window "$wall" "$peak" "$(verdict "$peak" "$goal")"
    printf '%-16s %9s %11s %9s %9s %8s  %s\n' "" "" "" "after" "" "${kept%.*}" "RSS with the sample opened after it (the sample alone: about 35 MiB)"

    measure "$window" --runs 1 --text-tab --data data/Setting "$file"
    lines=$(field "$shape.iso" textLines)
    bytes=$(field "$shape.iso" textIndexBytes)
    perLine=$(awk -v b="$bytes" -v l="$lines" 'BEGIN { printf "%.2f", (l > 0) ? b / l : 0 }')
    # The index of any text holds one group of lines (16 bytes): at most 4 bytes a line beyond it.
    indexGoal=$(awk -v l="$lines" 'BEGIN { print 4 * l + 16 }')
    printf '%-16s %9s %11s %9s %9s %8s  %s; line index %s bytes for %s lines (%s a line): %s\n' "" "" "" "text tab" "$wall" "$peak" \
        "$(verdict "$peak" "$goal")" "$bytes" "$lines" "$perLine" "$(verdict "$bytes" "$indexGoal")"
done

# --- colliding identifiers ----------------------------------------------------------------------
# Record identifiers aimed at the identifier index's seed against ordinary ones, a million each
# (a hundred thousand with --scale small), each built in a child process of its own.
keys="$build/bin/corvella-bench-keys"
if [ -x "$keys" ]; then
    records=1000000
    [ "$scale" = small ] && records=100000
    echo
    echo "colliding identifiers:"
    sleep "$pause"
    "$keys" --records "$records"
else
    echo "shapes_bench.sh: $keys is missing; colliding identifiers left out (cmake --build $build --target corvella-bench-keys)" >&2
fi
