#!/usr/bin/env bash
# Builds Keyweave and runs the whole test suite.
#   ./test.sh             build in build/ and run every test
#   ./test.sh --sanitize  the same in build-sanitize/ with AddressSanitizer and UBSan
# KEYWEAVE_WERROR=1 turns compiler warnings into errors (CI sets it).
set -euo pipefail
cd "$(dirname "$0")"

sanitize=0
for arg in "$@"; do
    case "$arg" in
        --sanitize) sanitize=1 ;;
        *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
    esac
done

mapfile -t packages < <(grep -v '^\s*\(#\|$\)' scripts/build-deps.txt)
bash scripts/ensure-packages.sh "${packages[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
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
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
