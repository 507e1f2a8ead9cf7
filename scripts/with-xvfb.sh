#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one program inside an X server of its own and stops the server when the program ends: the
# X tests (CTest runs them through it) and ./run.sh on a machine without a display.
#   with-xvfb.sh COMMAND [ARG...]
# Xvfb chooses a free display number itself (-displayfd) and reports it once it accepts
# connections, so the program never reaches a server that was running before, and runs side by
# side (two build trees, ctest -j) never share one. The program finds the server in DISPLAY, and
# again in KEYWEAVE_OWN_XSERVER, by which the X tests make sure they were started this way.
# KEYWEAVE_XVFB_SCREEN sets the screen's size and depth (default 1280x1024x24).
#
# Ctrl+C goes to the whole foreground process group; were the server in it, it could die before
# the program, which would then lose its display on the way out ("X I/O error") instead of ending
# cleanly. So the server and the program run in sessions of their own, and only this script sees
# a signal: it ends the program, waits for it, and then stops the server.
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARG...]" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/keyweave-xvfb.XXXXXX")
xvfb_pid=
program_pid=
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
# Stopped by a signal (CTest's timeout, Ctrl+C), the program ends first and then its server.
trap 'if [ -n "$program_pid" ]; then kill -TERM "$program_pid" 2>/dev/null; else exit 130; fi' INT TERM HUP

# The server also ends when this script is killed outright and cannot clean up: the kernel sends
# it SIGTERM when its parent dies (setpriv is part of util-linux).
on_parent_death=()
if command -v setpriv >/dev/null 2>&1; then
    on_parent_death=(setpriv --pdeathsig TERM)
fi
mkfifo "$work/display"
setsid "${on_parent_death[@]}" Xvfb -displayfd 3 -screen 0 "${KEYWEAVE_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset \
    3>"$work/display" </dev/null >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!

# The number arrives once the server is ready; end of file means it exited before that.
number=
read -r -t 30 number <"$work/display" || true
if [ -z "$number" ]; then
    echo "error: Xvfb did not start (Debian package xvfb):" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=:$number KEYWEAVE_OWN_XSERVER=:$number

setsid "$@" &
program_pid=$!
status=0
wait "$program_pid" || status=$?
# A trapped signal ends the first wait early; the second one waits for the program to finish.
while kill -0 "$program_pid" 2>/dev/null; do
    status=0
    wait "$program_pid" || status=$?
done
exit "$status"
