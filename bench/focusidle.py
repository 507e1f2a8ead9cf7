#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Idle cost of watching the focused application, beside a bare Qt 5 tray program, in one run.

On a virtual X display with a real EWMH window manager (openbox) and a tray host, each program
starts, settles for a few seconds and is then watched while nothing happens: its wake-ups (the
voluntary context switches of all its threads) and its processor time. Keyweave runs three ways:
without application presets or the guard, with 50 application presets and the guard, and the
latter again while the focus moves between two windows once a second (to show that the watcher
wakes for changes and only for them). Runs alternate between the programs; the medians are shown
with their ratio to the bare tray program.

    bench/focusidle.py [--build build] [--runs 3] [--seconds 10]

Needs: Xvfb, openbox, trayer, wmctrl, xmessage (x11-utils).
"""

import argparse
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from xdisplay import free_display, start_xvfb, wait_for, wait_for_display, x_session_environment

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def counters(pid):
    """Voluntary context switches of all threads, and user + system time in seconds."""
    switches = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status", encoding="utf-8") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches"):
                        switches += int(line.split()[1])
        except OSError:
            pass
    with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return switches, (int(fields[11]) + int(fields[12])) / ticks


def write_settings(config, presets, with_focus):
    folder = os.path.join(config, "Keyweave")
    os.makedirs(folder, exist_ok=True)
    lines = ["[General]", "AutoConnect=false", "LoadPresetAtStartup=false"]
    if with_focus:
        lines.append("TypeOnlyInto=onair")
        lines.append("")
        lines.append("[ApplicationPresets]")
        for i in range(1, 51):
            lines.append(f"{i}\\Application=app{i}" if i < 50 else f"{i}\\Application=onair")
            lines.append(f"{i}\\Preset={presets}/p{i}.kwp")
        lines.append("size=50")
    with open(os.path.join(folder, "Novalt Keyweave.conf"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def measure(command, env, seconds, mover):
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(3)  # start-up is not idle
        switches, cpu = counters(process.pid)
        moves = mover(seconds) if mover else time.sleep(seconds)
        switches_after, cpu_after = counters(process.pid)
    finally:
        process.terminate()
        process.wait()
    return (switches_after - switches) / seconds, (cpu_after - cpu) * 1000 / seconds, moves


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=10.0)
    args = parser.parse_args()

    keyweave = os.path.join(args.build, "keyweave")
    bare = os.path.join(args.build, "bench", "bench_baretray")
    for program in (keyweave, bare):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is not built (cmake --build {args.build})")
    for tool in ("Xvfb", "openbox", "trayer", "wmctrl", "xmessage"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing")

    work = tempfile.mkdtemp(prefix="keyweave-focusidle-")
    display = free_display()
    helpers = []
    xvfb = start_xvfb(display)
    try:
        env = x_session_environment(display)
        wait_for_display(display)
        helpers.append(subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL))
        if not wait_for(lambda: subprocess.run(["wmctrl", "-m"], env=env, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL).returncode == 0, 10):
            sys.exit("openbox did not start")
        helpers.append(subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request"],
                                        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        # Two application windows to move the focus between, of WM_CLASS instance "onair" and
        # "navigator".
        for name in ("onair", "navigator"):
            helpers.append(subprocess.Popen(["xmessage", "-name", name, "-title", name, name], env=env,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(1.5)

        presets = os.path.join(work, "presets")
        os.makedirs(presets)
        for i in range(1, 51):
            with open(os.path.join(presets, f"p{i}.kwp"), "w", encoding="ascii") as f:
                f.write("".join(f"{n},{i if n == 0 else 0},0,0,0,,0,0,0,0,\r\n" for n in range(27)))
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        config = os.path.join(work, "config")
        env.update(XDG_CONFIG_HOME=config, XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_CACHE_HOME=os.path.join(work, "cache"), XDG_RUNTIME_DIR=runtime,
                   DBUS_SESSION_BUS_ADDRESS=f"unix:path={runtime}/no-bus")

        def move_focus(seconds):
            moves = 0
            deadline = time.monotonic() + seconds
            while time.monotonic() < deadline:
                subprocess.run(["wmctrl", "-a", "onair" if moves % 2 == 0 else "navigator"], env=env)
                moves += 1
                time.sleep(max(0.0, min(1.0, deadline - time.monotonic())))
            return moves

        subjects = (
            ("bare Qt 5 tray program", [bare], None, None),
            ("Keyweave, no application preset, guard off", [keyweave], False, None),
            ("Keyweave, 50 application presets and the guard", [keyweave], True, None),
            ("Keyweave, 50 presets and the guard, focus moved once a second", [keyweave], True, move_focus),
        )
        figures = {name: [] for name, _, _, _ in subjects}
        for run in range(args.runs):
            for name, command, focus, mover in subjects:
                if focus is not None:
                    write_settings(config, presets, focus)
                figures[name].append(measure(command, env, args.seconds, mover))
                print(f"  run {run} {name}: {figures[name][-1][0]:.1f} wake-ups/s, "
                      f"{figures[name][-1][1]:.2f} ms CPU/s", file=sys.stderr)

        print(f"machine: {platform.node()} {platform.machine()}, {os.cpu_count()} cores; "
              f"median of {args.runs} runs of {args.seconds:g} s each, after 3 s of start-up")
        print("| program | wake-ups per second | CPU ms per second | wake-ups / bare |")
        print("|---|---:|---:|---:|")
        bare_wakeups = statistics.median(value[0] for value in figures[subjects[0][0]])
        for name, _, _, _ in subjects:
            wakeups = statistics.median(value[0] for value in figures[name])
            cpu = statistics.median(value[1] for value in figures[name])
            ratio = f"{wakeups / bare_wakeups:.2f}" if bare_wakeups > 0 else "–"
            print(f"| {name} | {wakeups:.2f} | {cpu:.3f} | {ratio} |")
    finally:
        for helper in reversed(helpers):
            helper.terminate()
            helper.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
