#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a file of the GUI library (src/gui) or of the program (src/app) reaches a keyboard
# backend or focus watcher other than through the factories of src/platform: an include of a
# header under src/platform/<backend>/, or of a windowing system's own header. The factories choose
# the backend at run time; code above them that names one works on one platform only.
#   check-gui-includes.sh <source dir>
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 <source dir>" >&2; exit 2; }
root=$1

# The headers of src/platform that the GUI and the program may include.
allowed=(
    platform/autostartfactory.h
    platform/consoletransportfactory.h
    platform/consolewatcherfactory.h
    platform/focuswatcherfactory.h
    platform/keyinjectorfactory.h
    platform/nativekeyreaderfactory.h
    platform/sessionfactory.h
)
for header in "${allowed[@]}"; do
    [ -f "$root/src/$header" ] || { echo "allowed header $header is not in $root/src" >&2; exit 2; }
done

status=0
count=0
for folder in "$root/src/gui" "$root/src/app"; do
    [ -d "$folder" ] || { echo "no folder $folder" >&2; exit 2; }
    while IFS= read -r -d '' file; do
        count=$((count + 1))
        while IFS= read -r line; do
            header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<<"$line")
            reason=
            case "$header" in
            platform/* | */platform/*)
                reason="a header of a backend, not one of its factories"
                for permitted in "${allowed[@]}"; do
                    [ "$header" = "$permitted" ] && reason=
                done
                ;;
            X11/* | xcb/* | wayland-* | xkbcommon/* | libudev.h | linux/* | windows.h | Windows.h)
                reason="a windowing or system library's own header"
                ;;
            esac
            if [ -n "$reason" ]; then
                echo "${file#"$root"/}: includes $header, $reason" >&2
                status=1
            fi
        done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file" || true)
    done < <(find "$folder" -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
done

[ "$count" -gt 0 ] || { echo "no sources in $root/src/gui or $root/src/app" >&2; exit 1; }
[ $status -eq 0 ] && echo "$count sources of the GUI and the program reach the backends only by the factories"
exit $status
