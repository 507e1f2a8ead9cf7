#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when one of the given programs needs Qt Widgets, Qt Gui or an X11 library: the core
# library's tests must run where there is no display and no GUI library at all.
set -euo pipefail
[ $# -gt 0 ] || { echo "no programs given" >&2; exit 1; }
status=0
for program in "$@"; do
    needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    [ -n "$needed" ] || { echo "$program: no dynamic section read" >&2; status=1; continue; }
    bad=$(grep -E '^lib(Qt5(Widgets|Gui|Svg)|X11|Xtst|xcb)' <<<"$needed" || true)
    if [ -n "$bad" ]; then
        echo "$(basename "$program") links: $(tr '\n' ' ' <<<"$bad")" >&2
        status=1
    fi
done
[ $status -eq 0 ] && echo "$# core test programs link no GUI or X11 library"
exit $status
