#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows code cannot run here. Compile what of it is free of Qt (the keyboard backend, the
# key tracking in front of it, the console's arrival notifications, the foreground window's hook)
# with the MinGW cross compiler, and check the Qt side of the arrival watcher and of the focus
# watcher with the host compiler, so that they stay buildable; the same for the Run-key autostart.
# The session channel's named pipe is Qt only, so the host compiler checks it too.
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=${MINGW_CXX:-x86_64-w64-mingw32-g++}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for src in src/platform/windows/*.cpp src/core/desktop/windowsautostart.cpp src/core/keyboard/heldkeytracker.cpp \
    src/core/console/windows/devicearrivalwindow.cpp; do
    # The focus watcher is the Qt side of the foreground hook, checked below.
    [ "$src" = src/platform/windows/windowsfocuswatcher.cpp ] && continue
    echo "cross-compiling $src"
    "$cxx" -std=c++17 -Wall -Wextra -Werror -Isrc -c "$src" -o "$out/$(basename "$src" .cpp).o"
done
echo "checking src/core/console/windows/windowsconsolewatcher.cpp with the host compiler"
# shellcheck disable=SC2046
c++ -std=c++17 -Wall -Wextra -Werror -fPIC -fsyntax-only -Isrc $(pkg-config --cflags Qt5Core) \
    src/core/console/windows/windowsconsolewatcher.cpp
echo "checking src/platform/windows/windowsfocuswatcher.cpp with the host compiler"
# shellcheck disable=SC2046
c++ -std=c++17 -Wall -Wextra -Werror -fPIC -fsyntax-only -Isrc $(pkg-config --cflags Qt5Core) \
    src/platform/windows/windowsfocuswatcher.cpp
echo "checking src/core/session/localsessionchannel.cpp with the host compiler"
# shellcheck disable=SC2046
c++ -std=c++17 -Wall -Wextra -Werror -fPIC -fsyntax-only -Isrc $(pkg-config --cflags Qt5Core Qt5Network) \
    src/core/session/localsessionchannel.cpp
echo "Windows sources compile."
