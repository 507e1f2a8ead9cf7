#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Refreshes docs/mainwindow.png, the README's picture of the main window, from the real
# program: Keyweave runs on a virtual X display with a tray host, with a demo preset and the
# shipped plugins; a click on its tray icon opens the window, which is then captured.
#   screenshot.sh [OUTPUT]     OUTPUT defaults to docs/mainwindow.png
# The picture is taken at the scale factor of QT_SCALE_FACTOR, if set (QT_SCALE_FACTOR=2 shows the
# window as on a high-density screen); the README's picture is taken at scale 1.
set -euo pipefail
# OUTPUT is taken from the folder the script was started in.
output=$(realpath -m -- "${1:-$(dirname "$0")/../docs/mainwindow.png}")
cd "$(dirname "$0")/.."
root=$PWD

mapfile -t packages < <(grep -v '^\s*\(#\|$\)' scripts/build-deps.txt)
bash scripts/ensure-packages.sh "${packages[@]}" trayer xdotool imagemagick

# On an X server of its own, whatever display this was started from, with a screen that holds the
# whole window at the scale factor asked for.
if [ -z "${KEYWEAVE_OWN_XSERVER:-}" ]; then
    scale=${QT_SCALE_FACTOR:-1}
    if ! awk -v s="$scale" 'BEGIN { exit !(s + 0 > 0) }'; then
        echo "error: QT_SCALE_FACTOR=$scale is not a positive number" >&2
        exit 2
    fi
    KEYWEAVE_XVFB_SCREEN=$(awk -v s="$scale" 'BEGIN { if (s < 1) s = 1; printf "%dx%dx24", 1280 * s, 1024 * s }')
    export KEYWEAVE_XVFB_SCREEN
    exec bash scripts/with-xvfb.sh bash "$root/scripts/screenshot.sh" "$output"
fi

# KEYWEAVE_BIN names an already built program; otherwise build/keyweave is built.
binary=${KEYWEAVE_BIN:-}
if [ -z "$binary" ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build --target keyweave
    binary=$root/build/keyweave
fi

work=$(mktemp -d)
cleanup() {
    kill "${keyweave_pid:-}" "${trayer_pid:-}" 2>/dev/null || true
    # Keyweave writes its settings on the way out; its folder goes once it has ended.
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

trayer --edge top --align right --widthtype request --heighttype pixel --height 24 >/dev/null 2>&1 &
trayer_pid=$!

# A runtime folder of its own: a Keyweave the user runs already would otherwise take the start over.
mkdir -p "$work/run/plugins" "$work/config/Keyweave" "$work/runtime"
chmod 700 "$work/runtime"
cp data/plugins/*.xml "$work/run/plugins/"
cp scripts/screenshot-demo.kwp "$work/run/demo.kwp"
cat >"$work/config/Keyweave/Novalt Keyweave.conf" <<CONF
[General]
AutoConnect=false
LoadPresetAtStartup=true
PresetDir=
StartupPreset=$work/run/demo.kwp
CONF

(cd "$work/run" && XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_DIRS="$work/data" \
    exec "$binary") >/dev/null 2>&1 &
keyweave_pid=$!

# The tray icon appears inside trayer's window; click it to open the main window.
window=""
for _ in $(seq 1 100); do
    # trayer has a small leader window besides the panel that holds the icons.
    for tray in $(xdotool search --class trayer 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$tray")"
        if [ "${WIDTH:-0}" -ge 16 ]; then
            xdotool mousemove --window "$tray" $((WIDTH / 2)) $((HEIGHT / 2)) click 1
            sleep 0.3
            window=$(xdotool search --onlyvisible --name 'Keyweave' 2>/dev/null | head -n 1 || true)
            [ -n "$window" ] && break 2
        fi
    done
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "error: the main window did not open from the tray icon" >&2
    exit 1
fi
sleep 1
import -window "$window" "$output"
echo "Wrote $output"
