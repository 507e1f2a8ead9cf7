#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ source of the project is not formatted as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${files[@]}"
# Every source says its licence in its first lines.
missing=$(grep -L -m1 'SPDX-License-Identifier: GPL-3.0-or-later' "${files[@]}" || true)
if [ -n "$missing" ]; then
    echo "no SPDX-License-Identifier line in:" >&2
    echo "$missing" >&2
    exit 1
fi
echo "${#files[@]} sources formatted as .clang-format says."
