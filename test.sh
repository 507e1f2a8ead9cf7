#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Keyweave and runs the whole test suite.
#   ./test.sh             build in build/ and run every test
#   ./test.sh --sanitize  the same in build-sanitize/ with AddressSanitizer and UBSan
#   ./test.sh --fuzz [seconds]
#                         builds the fuzz targets of fuzz/ with clang in build-fuzz/ and runs each
#                         for that long (60 s unless given); stops at the first failing input
# KEYWEAVE_WERROR=1 turns compiler warnings into errors (CI sets it).
set -euo pipefail
cd "$(dirname "$0")"

sanitize=0
fuzz_seconds=
while [ $# -gt 0 ]; do
    case "$1" in
        --sanitize) sanitize=1 ;;
        --fuzz)
            fuzz_seconds=60
            if [[ "${2:-}" =~ ^[0-9]+$ ]]; then
                fuzz_seconds=$2
                shift
            fi
            ;;
        *) echo "usage: $0 [--sanitize | --fuzz [seconds]]" >&2; exit 2 ;;
    esac
    shift
done

mapfile -t packages < <(grep -v '^\s*\(#\|$\)' scripts/build-deps.txt)
bash scripts/ensure-packages.sh "${packages[@]}"

jobs=$(nproc 2>/dev/null || echo 2)

if [ -n "$fuzz_seconds" ]; then
    bash scripts/ensure-packages.sh clang libclang-rt-14-dev llvm-14
    exec bash scripts/fuzz.sh "$fuzz_seconds"
fi

werror=OFF
[ "${KEYWEAVE_WERROR:-0}" = 1 ] && werror=ON
if [ "$sanitize" -eq 1 ]; then
    dir=build-sanitize
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKEYWEAVE_SANITIZE=ON -DKEYWEAVE_WERROR=$werror
    export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:strict_string_checks=1"
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
else
    dir=build
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEYWEAVE_WERROR=$werror
fi
# Every test names its library (tests/CMakeLists.txt), so that `ctest -L <library>` leaves none out.
unlabelled=$(ctest --test-dir "$dir" -N -LE '^(core|gui|platform|app|e2e|packaging)$' | sed -n 's/^ *Test *#[0-9]*: //p')
if [ -n "$unlabelled" ]; then
    echo "tests without a library label: ${unlabelled//$'\n'/ }" >&2
    exit 1
fi
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
