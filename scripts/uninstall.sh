#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Removes what `cmake --install` put in place, as listed in the build tree's install_manifest.txt,
# and then every folder that this leaves empty, up to the prefix's standard folders (bin, lib,
# share, share/man and the prefix itself, which stay even when empty).
#   scripts/uninstall.sh [build dir] [prefix]      defaults: build /usr/local
# Run it with sudo for a system prefix. With DESTDIR set, the files are looked for below it, as
# `cmake --install` put them.
set -euo pipefail

build=${1:-build}
prefix=${2:-/usr/local}
manifest=$build/install_manifest.txt
if [ ! -f "$manifest" ]; then
    echo "$0: no $manifest: nothing was installed from that build tree" >&2
    exit 1
fi
root=${DESTDIR:-}
prefix=$root${prefix%/}

keep() {
    case "$1" in
    "$prefix" | "$prefix/bin" | "$prefix/lib" | "$prefix/share" | "$prefix/share/man" | / | "$root") return 0 ;;
    esac
    return 1
}

mapfile -t files <"$manifest"
folders=()
for file in "${files[@]}"; do
    [ -n "$file" ] || continue
    # The manifest names the files with DESTDIR in front already when one was set.
    [ -e "$file" ] || [ -L "$file" ] || file=$root$file
    rm -f -- "$file"
    folders+=("$(dirname -- "$file")")
done

# Deepest first: a folder's parent is looked at after the folder itself.
mapfile -t folders < <(printf '%s\n' "${folders[@]}" | sort -u -r)
for folder in "${folders[@]}"; do
    while ! keep "$folder" && rmdir -- "$folder" 2>/dev/null; do
        echo "removed folder $folder"
        folder=$(dirname -- "$folder")
    done
done
