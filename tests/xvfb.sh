#!/usr/bin/env bash
# Starts or stops the virtual X server used by the tests that need a real X server.
#   xvfb.sh start N   start Xvfb on display :N and wait until it answers
#   xvfb.sh stop N    stop the server started before
set -euo pipefail
action=$1
display=$2
state=${TMPDIR:-/tmp}/keyweave-xvfb-$display
pidfile=$state.pid

stop_server() {
    if [ -f "$pidfile" ]; then
        kill "$(cat "$pidfile")" 2>/dev/null || true
        rm -f "$pidfile"
    fi
}

case "$action" in
start)
    stop_server
    # Fully detached, so that CTest does not wait on its output.
    setsid Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -noreset </dev/null >"$state.log" 2>&1 &
    echo $! >"$pidfile"
    for _ in $(seq 1 100); do
        if xdpyinfo -display ":$display" >/dev/null 2>&1; then
            echo "Xvfb running on :$display"
            exit 0
        fi
        if ! kill -0 "$(cat "$pidfile")" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    echo "Xvfb did not start on :$display" >&2
    cat "$state.log" >&2 || true
    stop_server
    exit 1
    ;;
stop)
    stop_server
    ;;
*)
    echo "usage: $0 start|stop DISPLAY" >&2
    exit 2
    ;;
esac
