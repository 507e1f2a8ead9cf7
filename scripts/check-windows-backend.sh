#!/usr/bin/env bash
# The Windows keyboard backend cannot run here; compile it with the MinGW cross
# compiler so that it stays buildable. It is free of Qt, so nothing else is needed.
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=${MINGW_CXX:-x86_64-w64-mingw32-g++}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for src in src/platform/windows/*.cpp; do
    echo "cross-compiling $src"
    "$cxx" -std=c++17 -Wall -Wextra -Werror -Isrc -c "$src" -o "$out/$(basename "$src" .cpp).o"
done
echo "Windows backend compiles."
