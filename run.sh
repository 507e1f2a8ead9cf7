#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Keyweave and starts it in the system tray.
# Keyweave runs from build/run/, whose plugins/ folder holds the plugin files we ship.
# Without a display it starts on a virtual X display, so the command works headless too.
set -euo pipefail
cd "$(dirname "$0")"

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

# No display: an Xvfb of our own, on a display number it picks itself among the free ones.
# Ctrl+C goes to the whole foreground process group; were the server in it, it could die
# before Keyweave, which then loses its display on the way out ("X I/O error") instead of
# writing its settings and letting go of its keys. So the server and Keyweave run in
# sessions of their own, and only this script sees Ctrl+C: it ends Keyweave, waits for it,
# and then stops the server.
echo "No display found: starting Keyweave on a virtual X display (Xvfb)."
echo "Its tray icon and window are not visible from here; stop it with Ctrl+C."
work=$(mktemp -d "${TMPDIR:-/tmp}/keyweave-run.XXXXXX")
xvfb_pid=
keyweave_pid=
cleanup() {
    if [ -n "$keyweave_pid" ]; then
        kill -TERM "$keyweave_pid" 2>/dev/null || true
        wait "$keyweave_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill -TERM "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'if [ -n "$keyweave_pid" ]; then kill -TERM "$keyweave_pid" 2>/dev/null; else exit 130; fi' INT TERM HUP

mkfifo "$work/display"
setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" </dev/null >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
number=
read -r -t 30 number <"$work/display" || true
if [ -z "$number" ]; then
    echo "error: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=:$number

setsid ../keyweave "$@" &
keyweave_pid=$!
status=0
wait "$keyweave_pid" || status=$?
# Ctrl+C ends the first wait early; Keyweave is on its way out, and the second wait sees it end.
while kill -0 "$keyweave_pid" 2>/dev/null; do
    status=0
    wait "$keyweave_pid" || status=$?
done
keyweave_pid=
exit "$status"
