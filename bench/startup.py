#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up cost of Keyweave beside a bare Qt 5 tray program, measured in one run.

Both programs start on the same virtual X display with a tray host, live for a few seconds
and are ended with SIGTERM; the processor time (user + system) and the peak resident memory
of each process come from the kernel (wait4). Runs alternate between the two programs, the
first of each is a warm-up that is not counted, and the medians are compared as ratios, since
the machine is shared and noisy.

    bench/startup.py [--build build] [--runs 7] [--seconds 3] [--keyweave program] [--before program]
--before runs another build of Keyweave (say one configured with other flags) in the same turns.

Keyweave runs as installed for a user: its own settings and runtime folders, the shipped
plugins in its working directory, no console attached and no auto-connect.
Needs: Xvfb, trayer, xdotool (the screenshot script installs them).
"""

import argparse
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from xdisplay import free_display, start_xvfb, wait_for, wait_for_display, x_session_environment

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def measure(command, env, cwd, seconds):
    process = subprocess.Popen(command, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    process.send_signal(signal.SIGTERM)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = status
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--runs", type=int, default=7, help="counted runs of each program")
    parser.add_argument("--seconds", type=float, default=3.0, help="how long each program lives")
    parser.add_argument("--keyweave", help="the program to measure (default: <build>/keyweave)")
    parser.add_argument("--before", help="another Keyweave program to measure beside it, in the same turns")
    args = parser.parse_args()

    keyweave = args.keyweave or os.path.join(args.build, "keyweave")
    bare = os.path.join(args.build, "bench", "bench_baretray")
    for program in (keyweave, bare) + ((args.before,) if args.before else ()):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is not built (cmake --build {args.build})")
    for tool in ("Xvfb", "trayer", "xdotool"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing")

    work = tempfile.mkdtemp(prefix="keyweave-bench-")
    display = free_display()
    xvfb = start_xvfb(display)
    tray = None
    try:
        env = x_session_environment(display)
        wait_for_display(display)
        tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: subprocess.run(["xdotool", "search", "--class", "trayer"], env=env,
                                               stdout=subprocess.DEVNULL).returncode == 0, 10):
            sys.exit("trayer did not start")
        time.sleep(0.5)

        run_dir = os.path.join(work, "run")
        shutil.copytree(os.path.join(ROOT, "data", "plugins"), os.path.join(run_dir, "plugins"))
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        env.update(XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_CACHE_HOME=os.path.join(work, "cache"), XDG_RUNTIME_DIR=runtime,
                   DBUS_SESSION_BUS_ADDRESS=f"unix:path={runtime}/no-bus")

        programs = [("bare", [bare]), ("keyweave", [keyweave])]
        if args.before:
            programs.insert(1, ("before", [args.before]))
        figures = {name: [] for name, _ in programs}
        for run in range(args.runs + 1):
            for name, command in programs:
                cpu, memory = measure(command, env, run_dir, args.seconds)
                if run > 0:
                    figures[name].append((cpu, memory))
                print(f"  run {run}{' (warm-up)' if run == 0 else ''} {name:8} cpu {cpu:.3f} s  peak {memory:.1f} MiB",
                      file=sys.stderr)

        def median(name, index):
            return statistics.median(value[index] for value in figures[name])

        cpu_bare, cpu_keyweave = median("bare", 0), median("keyweave", 0)
        mem_bare, mem_keyweave = median("bare", 1), median("keyweave", 1)
        print(f"machine: {platform.node()} {platform.machine()}, {os.cpu_count()} cores, "
              f"{cpu_model()}; median of {args.runs} runs of {args.seconds:g} s each")
        print("| program | CPU time (s) | peak memory (MiB) |")
        print("|---|---|---|")
        print(f"| bare Qt 5 tray program | {cpu_bare:.3f} | {mem_bare:.1f} |")
        if args.before:
            cpu_before, mem_before = median("before", 0), median("before", 1)
            print(f"| Keyweave before ({args.before}) | {cpu_before:.3f} | {mem_before:.1f} |")
        print(f"| Keyweave | {cpu_keyweave:.3f} | {mem_keyweave:.1f} |")
        print(f"| ratio Keyweave / bare | {cpu_keyweave / cpu_bare:.2f} | {mem_keyweave / mem_bare:.2f} |")
        if args.before:
            print(f"| ratio Keyweave / before | {cpu_keyweave / cpu_before:.2f} | {mem_keyweave / mem_before:.2f} |")
    finally:
        if tray:
            tray.terminate()
            tray.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown processor"


if __name__ == "__main__":
    main()
