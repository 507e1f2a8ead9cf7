#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a file of the core library (src/core) includes a header of the GUI library, of the
# platform library or its backends, of the program, of Qt Gui, Qt Widgets or Qt Svg, or of X11:
# the core shows nothing and runs without a display. Nor may it include a header of one operating
# system (libudev, windows.h, the POSIX system headers): that side lives in src/platform/<os>.
#   check-core-includes.sh <source dir> <Qt header folder>...
# Each Qt header folder (QtGui, QtWidgets, QtSvg) is where its module's headers are: an include
# of a name found in one of them is a GUI include, whatever its spelling (<QIcon>, <QtGui/QIcon>).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 <source dir> <Qt header folder>..." >&2; exit 2; }
root=$1
core=$root/src/core
shift
[ -d "$core" ] || { echo "no folder $core" >&2; exit 2; }

status=0
count=0
while IFS= read -r -d '' file; do
    count=$((count + 1))
    while IFS= read -r line; do
        header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<<"$line")
        reason=
        case "$header" in
        gui/* | platform/* | app/* | ui_*) reason="a header of the GUI, a backend or the program" ;;
        X11/* | xcb/* | QtGui/* | QtWidgets/* | QtSvg/*) reason="a display library's header" ;;
        libudev.h | windows.h | [Ww]in*.h | dbt.h | shlobj.h | sys/* | linux/* | unistd.h | fcntl.h | poll.h | \
            signal.h | csignal | termios.h | pwd.h | dlfcn.h)
            reason="a header of one operating system, whose side lives in src/platform/<os>" ;;
        esac
        if [ -z "$reason" ]; then
            for folder in "$@"; do
                if [ -e "$folder/$header" ]; then
                    reason="a header of $(basename "$folder")"
                    break
                fi
            done
        fi
        if [ -n "$reason" ]; then
            echo "${file#"$root"/}: includes $header, $reason" >&2
            status=1
        fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find "$core" -type f \( -name '*.cpp' -o -name '*.h' \) -print0)

[ "$count" -gt 0 ] || { echo "no sources in $core" >&2; exit 1; }
[ $status -eq 0 ] && echo "$count core sources include nothing of the GUI, the platform, X11 or one operating system"
exit $status
