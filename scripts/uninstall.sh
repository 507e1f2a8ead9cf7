#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Removes what `cmake --install` put below a prefix, as the build tree's install_manifest.txt lists
# it, then every folder that this leaves empty, up to the prefix's standard folders (bin, lib,
# share, share/man and the prefix itself, which stay even when empty). The MIME and desktop
# databases of the prefix are built again without Keyweave's entries, so that other programs'
# entries in a shared prefix stay registered.
#   scripts/uninstall.sh [build dir | manifest file] [prefix]      defaults: build /usr/local
# Run it with sudo for a system prefix. With DESTDIR set, the files are looked for below it, as
# `cmake --install` put them.
#
# The manifest is only trusted as far as the prefix: it removes nothing unless every file it lists
# lies below the prefix (or is one of Keyweave's udev rules in /etc/udev/rules.d, where a /usr/local
# install may put them), so that a list written by another install (say with prefix /usr, where
# the Debian package keeps its files) cannot take another installation's files.
set -euo pipefail

me=$(basename "$0")
source=${1:-build}
prefix=${2:-/usr/local}
if [ -d "$source" ]; then
    manifest=$source/install_manifest.txt
else
    manifest=$source
fi
if [ ! -f "$manifest" ]; then
    echo "$me: no $manifest: nothing was installed from that build tree" >&2
    exit 1
fi

# clean_path <path>: the path with repeated and trailing slashes taken away; fails for a relative
# path and for one with "." or ".." in it, whose place is not what it seems.
clean_path() {
    local path=$1
    [ "${path#/}" != "$path" ] || return 1
    case "/$path/" in
    */./* | */../*) return 1 ;;
    esac
    path=$(printf '%s' "$path" | tr -s /)
    [ "$path" = / ] || path=${path%/}
    printf '%s' "$path"
}

if ! prefix=$(clean_path "$prefix") || [ "$prefix" = / ]; then
    echo "$me: the prefix must be an absolute folder other than /, without . or .. in it: '${2:-}'" >&2
    exit 2
fi
root=
if [ -n "${DESTDIR:-}" ]; then
    if ! root=$(clean_path "$DESTDIR"); then
        echo "$me: DESTDIR must be an absolute path without . or .. in it: '$DESTDIR'" >&2
        exit 2
    fi
    [ "$root" != / ] || root=
fi
top=$root$prefix
# Where the prefix really is, links followed: a file's folder must resolve to a place below it.
real_top=$(realpath -m -- "$top")

# allowed <path without DESTDIR>: whether the manifest may name it.
allowed() {
    case "$1" in
    "$prefix"/*) return 0 ;;
    /etc/udev/rules.d/60-keyweave-console.rules | /etc/udev/rules.d/61-keyweave-uinput.rules) return 0 ;;
    esac
    return 1
}

files=()
refused=()
while IFS= read -r entry || [ -n "$entry" ]; do
    [ -n "$entry" ] || continue
    if ! path=$(clean_path "$entry"); then
        refused+=("$entry")
        continue
    fi
    # The manifest names the files with DESTDIR in front already when one was set.
    if [ -n "$root" ] && [ "${path#"$root"/}" != "$path" ]; then
        file=$path
        path=${path#"$root"}
    else
        file=$root$path
    fi
    if ! allowed "$path"; then
        refused+=("$entry")
        continue
    fi
    # A linked folder on the way (share/keyweave -> /usr/share/keyweave) would lead elsewhere.
    folder=$(realpath -m -- "$(dirname -- "$file")")
    case "$path" in
    "$prefix"/*) [ "${folder#"$real_top"/}" != "$folder" ] || [ "$folder" = "$real_top" ] || {
        refused+=("$entry (its folder is $folder)")
        continue
    } ;;
    esac
    if [ -d "$file" ] && [ ! -L "$file" ]; then
        refused+=("$entry (a folder)")
        continue
    fi
    files+=("$file")
done <"$manifest"

if [ "${#refused[@]}" -ne 0 ]; then
    {
        echo "$me: $manifest lists files that are not below $top:"
        printf '  %s\n' "${refused[@]}"
        echo "Nothing was removed. That list is not one of an install below $prefix: it may come from"
        echo "another install from the same build tree. Install again with"
        echo "  cmake --install <build dir> --prefix $prefix"
        echo "to write the list of that prefix, or remove the files by hand."
    } >&2
    exit 1
fi

keep() {
    case "$1" in
    "$top" | "$top/bin" | "$top/lib" | "$top/share" | "$top/share/man" | / | "$root") return 0 ;;
    esac
    return 1
}

folders=()
for file in "${files[@]}"; do
    rm -f -- "$file"
    folders+=("$(dirname -- "$file")")
done

# The databases that the README's update-mime-database and a desktop's update-desktop-database made:
# built again from what is left, or, where nothing of anybody's is left to describe, taken away
# with their folders.
mime=$top/share/mime
if [ -d "$mime/packages" ]; then
    if compgen -G "$mime/packages/*.xml" >/dev/null; then
        if command -v update-mime-database >/dev/null 2>&1; then
            update-mime-database "$mime" >/dev/null 2>&1 || echo "$me: update-mime-database $mime failed" >&2
        else
            echo "$me: update-mime-database not found: run it on $mime to forget *.kwp" >&2
        fi
    else
        for generated in aliases generic-icons globs globs2 icons magic mime.cache subclasses treemagic types \
            version XMLnamespaces; do
            rm -f -- "${mime:?}/$generated"
        done
        # The media type folders hold nothing but the database's descriptions of single types.
        find "$mime" -mindepth 2 -maxdepth 2 -path "$mime/*/*.xml" ! -path "$mime/packages/*" -type f -delete
        find "$mime" -mindepth 1 -depth -type d -empty -delete
        folders+=("$mime")
    fi
fi
applications=$top/share/applications
if [ -f "$applications/mimeinfo.cache" ]; then
    if compgen -G "$applications/*.desktop" >/dev/null; then
        if command -v update-desktop-database >/dev/null 2>&1; then
            update-desktop-database "$applications" >/dev/null 2>&1 ||
                echo "$me: update-desktop-database $applications failed" >&2
        else
            echo "$me: update-desktop-database not found: run it on $applications" >&2
        fi
    else
        rm -f -- "$applications/mimeinfo.cache"
        folders+=("$applications")
    fi
fi

# Deepest first: a folder's parent is looked at after the folder itself.
mapfile -t folders < <(printf '%s\n' "${folders[@]}" | sort -u -r)
for folder in "${folders[@]}"; do
    # Folders outside the prefix (/etc/udev/rules.d) belong to the system.
    [ "${folder#"$top"/}" != "$folder" ] || continue
    while [ -n "$folder" ] && ! keep "$folder" && rmdir -- "$folder" 2>/dev/null; do
        echo "removed folder $folder"
        folder=$(dirname -- "$folder")
    done
done
