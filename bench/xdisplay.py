# SPDX-License-Identifier: GPL-3.0-or-later
"""What the Python benchmarks share: a virtual X display of their own, found, started and waited for."""

import os
import subprocess
import sys
import time


def wait_for(condition, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


def free_display():
    for number in range(70, 90):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            return f":{number}"
    sys.exit("no free X display number between :70 and :89")


def start_xvfb(display):
    return subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def x_session_environment(display):
    """This process's environment for an X session on `display`: no Wayland, no session manager."""
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", KEYWEAVE_DISABLE_UINPUT="1")
    for name in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "SESSION_MANAGER"):
        env.pop(name, None)
    return env


def wait_for_display(display):
    """Ends the benchmark when the X server on `display` does not answer within 10 s."""
    if not wait_for(lambda: subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL).returncode == 0, 10):
        sys.exit("Xvfb did not start")
