#!/usr/bin/env bash
# The reliability run: (a) the whole test suite once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer (gcc, build-asan/); (b) the libFuzzer targets (clang-14,
# build-fuzz/), each for a short fixed-seed run on the seed corpus. Installs what it needs
# when missing. Exits non-zero on any failure.
#   FUZZ_SECONDS   seconds per fuzz target (default 60)
#   SKIP_SUITE=1   leave out (a);  SKIP_FUZZ=1  leave out (b)
#   ASAN_BUILD, FUZZ_BUILD   build folders (default build-asan, build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-60}
asan_build=${ASAN_BUILD:-build-asan}
fuzz_build=${FUZZ_BUILD:-build-fuzz}

scripts/install-packages.sh cmake ninja-build g++ qt6-base-dev libgtest-dev fonts-dejavu-core clang-14 libclang-rt-14-dev libyaz-dev

export QT_QPA_PLATFORM=offscreen
# Qt's own start-up allocations are released at exit, so leak detection stays on.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
started=$SECONDS

if [ "${SKIP_SUITE:-0}" != 1 ]; then
    echo "== Test suite under AddressSanitizer and UndefinedBehaviorSanitizer ($asan_build)"
    cmake -S . -B "$asan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVELLA_WERROR=OFF \
        "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
        "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
    cmake --build "$asan_build" --parallel "$jobs"
    if ! ctest --test-dir "$asan_build" --output-on-failure --parallel "$jobs" --timeout 600; then
        echo "ci-sanitize: the test suite failed under the sanitizers" >&2
        status=1
    fi
    echo "== Suite done after $((SECONDS - started)) s"
fi

if [ "${SKIP_FUZZ:-0}" != 1 ]; then
    echo "== Fuzz targets, ${fuzz_seconds} s each ($fuzz_build)"
    cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCORVELLA_FUZZ=ON \
        -DCORVELLA_BUILD_WINDOW=OFF -DCORVELLA_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer" >/dev/null
    cmake --build "$fuzz_build" --parallel "$jobs" --target corvella_fuzz
    fuzz/make_seeds.sh
    artifacts="$root/$fuzz_build/artifacts"
    mkdir -p "$artifacts"
    declare -A max_len=([open]=65536 [textlines]=16384 [settings]=8192 [export]=65536)
    for t in open textlines settings export; do
        # A scratch copy of the corpus: the smoke run must not grow the seed folders.
        work="$root/$fuzz_build/corpus-$t"
        rm -rf "$work"
        mkdir -p "$work"
        if ! "$fuzz_build/bin/fuzz_$t" -seed=1 -max_total_time="$fuzz_seconds" -max_len="${max_len[$t]}" \
                -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$t-" \
                "$work" "fuzz/corpus-$t" >"$artifacts/$t.log" 2>&1; then
            tail -n 60 "$artifacts/$t.log" >&2
            echo "ci-sanitize: fuzz_$t failed; the input is in $artifacts" >&2
            status=1
        fi
        grep -E "^stat::number_of_executed_units" "$artifacts/$t.log" | sed "s/^/fuzz_$t /" || true
    done
    echo "== Fuzzing done after $((SECONDS - started)) s"
fi

echo "ci-sanitize: $([ $status -eq 0 ] && echo passed || echo FAILED) in $((SECONDS - started)) s"
exit $status
