#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer, UBSan) in build-fuzz/
# and runs each one for the given number of seconds (60 unless given), one after the other.
#   scripts/fuzz.sh [seconds] [target...]     targets: presetfile pluginreader kaldenocodec
# Each target starts from its seed inputs (fuzz/corpus/<target>, the shipped examples and the
# inputs that once broke it) and keeps what it learns in build-fuzz/corpus/<target>. An input that
# breaks a target is written to build-fuzz/crashes/ and the script fails: copy it into
# fuzz/regressions/<target>/, where the test suite replays it, and fix the fault.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(presetfile pluginreader kaldenocodec)

dir=build-fuzz
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DKEYWEAVE_FUZZ=ON -DKEYWEAVE_BUILD_TESTS=OFF -DKEYWEAVE_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target "${targets[@]/#/fuzz_}"

# A failing input's stack is printed with function names and lines: the sanitizers ask
# llvm-symbolizer (from llvm-14, which ./test.sh --fuzz installs) for them.
symbolizer=
for candidate in "$(command -v llvm-symbolizer || true)" /usr/lib/llvm-14/bin/llvm-symbolizer; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then
        symbolizer=$candidate
        break
    fi
done
[ -n "$symbolizer" ] || echo "warning: no llvm-symbolizer: stacks of failing inputs show addresses only" >&2
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1${symbolizer:+:external_symbolizer_path=$symbolizer}"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${symbolizer:+:external_symbolizer_path=$symbolizer}"
export QT_QPA_PLATFORM=

seeds() {
    case "$1" in
        presetfile) echo scripts/screenshot-demo.kwp ;;
        pluginreader) echo data/plugins/*.xml ;;
    esac
}

mkdir -p "$dir/crashes"
for target in "${targets[@]}"; do
    corpus="$dir/corpus/$target"
    mkdir -p "$corpus"
    # shellcheck disable=SC2046
    cp -f fuzz/corpus/"$target"/* $(seeds "$target") "$corpus"/
    [ -d "fuzz/regressions/$target" ] && cp -f fuzz/regressions/"$target"/* "$corpus"/
    echo "== fuzz_$target for ${seconds}s"
    "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" -dict="fuzz/$target.dict" -max_len=16384 \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/crashes/$target-" "$corpus"
done
