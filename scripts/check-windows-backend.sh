#!/usr/bin/env bash
# The Windows keyboard backend and the Run-key autostart cannot run here; compile them, and the
# Qt-free key tracking in front of the backend, with the MinGW cross compiler so that they stay
# buildable.
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=${MINGW_CXX:-x86_64-w64-mingw32-g++}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for src in src/platform/windows/*.cpp src/platform/heldkeytracker.cpp; do
    echo "cross-compiling $src"
    "$cxx" -std=c++17 -Wall -Wextra -Werror -Isrc -c "$src" -o "$out/$(basename "$src" .cpp).o"
done
echo "Windows sources compile."
