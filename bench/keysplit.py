#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Splits each late key of bench_guilatency into the program's part and the X server's part.

The program's part runs from the report's write until Keyweave hands the key to XTest (an uprobe on
XTestKeyInjector::keyEvents); the rest is the X server's and the recorder's. Run as RESULTS.md
shows: the benchmark with BENCH_LATE_MS set (every key above it is listed with the time it was
sent), beside `perf record -k CLOCK_MONOTONIC -e probe_keyweave:kwkeys -a`, then

    perf script -i probes.data -F time,event > probes.txt
    bench/keysplit.py bench.err probes.txt [PROBE]

With --before, probe the older build too under another name (kwkeysold, say) and give the name
as PROBE to split its keys; by default the probe is kwkeys.
"""
import re
import sys
from bisect import bisect_left
from collections import defaultdict

late = re.compile(r'late key: (.+), ([\d.]+) ms, sent ([\d.]+) ms into the action, at ([\d.]+) s')


def main(bench_err, probes_txt, probe='kwkeys'):
    pattern = r'([\d.]+):\s+probe_keyweave:%s\b' % re.escape(probe)
    handed = sorted(float(m.group(1)) for m in re.finditer(pattern, open(probes_txt).read()))
    per_action = defaultdict(list)
    for line in open(bench_err):
        m = late.search(line)
        if not m:
            continue
        action, latency, sent = m.group(1), float(m.group(2)), float(m.group(4))
        at = bisect_left(handed, sent)
        if at == len(handed) or (handed[at] - sent) * 1e3 > latency + 0.05:
            continue  # a key of the floor rounds or of another program: no hand-over of Keyweave's
        program = (handed[at] - sent) * 1e3
        per_action[action].append((latency, program, latency - program))
    print('| GUI action | keys listed | worst key ms | its program part ms | its X part ms | worst program part ms |')
    print('|---|---:|---:|---:|---:|---:|')
    for action, keys in per_action.items():
        worst = max(keys)
        print('| %s | %d | %.2f | %.2f | %.2f | %.2f |' % (action, len(keys), worst[0], worst[1], worst[2],
                                                            max(k[1] for k in keys)))


if __name__ == '__main__':
    if len(sys.argv) not in (3, 4):
        sys.exit('usage: keysplit.py <bench stderr> <perf script output> [probe]')
    main(*sys.argv[1:])
