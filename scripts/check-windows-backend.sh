#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows code cannot run here. Compile what of it is free of Qt (the keyboard backend, the
# key tracking in front of it, the console's arrival notifications, the foreground window's hook,
# the Run key) with the MinGW cross compiler, and check its Qt side (the arrival and focus
# watchers, the autostart, the session channel's named pipe) with the host compiler, so that they
# stay buildable.
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=${MINGW_CXX:-x86_64-w64-mingw32-g++}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The Qt side of src/platform/windows, by name: each is checked below with the host compiler.
qt_sources=(
    src/platform/windows/localsessionchannel.cpp
    src/platform/windows/windowsautostart.cpp
    src/platform/windows/windowsconsolewatcher.cpp
    src/platform/windows/windowsfocuswatcher.cpp
)
is_qt_source() {
    local candidate
    for candidate in "${qt_sources[@]}"; do
        [ "$candidate" = "$1" ] && return 0
    done
    return 1
}

for src in src/platform/windows/*.cpp src/core/keyboard/heldkeytracker.cpp; do
    is_qt_source "$src" && continue
    echo "cross-compiling $src"
    "$cxx" -std=c++17 -Wall -Wextra -Werror -Isrc -c "$src" -o "$out/$(basename "$src" .cpp).o"
done

for src in "${qt_sources[@]}"; do
    echo "checking $src with the host compiler"
    # shellcheck disable=SC2046
    c++ -std=c++17 -Wall -Wextra -Werror -fPIC -fsyntax-only -Isrc $(pkg-config --cflags Qt5Core Qt5Network) "$src"
done
echo "Windows sources compile."
