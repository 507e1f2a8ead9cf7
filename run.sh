#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Keyweave and starts it in the system tray.
# Keyweave runs from build/run/, whose plugins/ folder holds the plugin files we ship.
# Without a display it starts on a virtual X display, so the command works headless too.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

mapfile -t packages < <(grep -v '^\s*\(#\|$\)' scripts/build-deps.txt)
bash scripts/ensure-packages.sh "${packages[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target keyweave

rundir=build/run
mkdir -p "$rundir/plugins"
cp -f data/plugins/*.xml "$rundir/plugins/" 2>/dev/null || true
cd "$rundir"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec ../keyweave "$@"
fi

# No display: an X server of our own, which Ctrl+C stops only after Keyweave has ended cleanly.
echo "No display found: starting Keyweave on a virtual X display (Xvfb)."
echo "Its tray icon and window are not visible from here; stop it with Ctrl+C."
exec "$root/scripts/with-xvfb.sh" ../keyweave "$@"
