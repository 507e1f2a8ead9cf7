#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages named on the command line that are not installed yet.
# Does nothing (and needs no privileges) when every package is already present.
set -euo pipefail

missing=()
for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed'; then
        missing+=("$pkg")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
# sudo resets the environment, so the frontend goes on its command line: without it, debconf
# asks its questions, or prints errors when there is no terminal to ask them on.
apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        apt=(sudo DEBIAN_FRONTEND=noninteractive apt-get)
    else
        echo "error: packages missing (${missing[*]}) and not root and no sudo available" >&2
        exit 1
    fi
fi

# dpkg has no quiet mode: its lines about every package unpacked and set up go to a log, which
# is shown only when the install fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "${apt[@]}" update -qq >"$log" 2>&1 ||
    ! "${apt[@]}" install -y -qq --no-install-recommends -o Dpkg::Use-Pty=0 "${missing[@]}" >>"$log" 2>&1; then
    cat "$log" >&2
    echo "error: could not install ${missing[*]}" >&2
    exit 1
fi
echo "Installed ${missing[*]}"
