#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Formats C++ sources in place as .clang-format says: the files given, or else every tracked
# source. CI only checks (scripts/check-format.sh); this is the command that makes the check pass.
#   scripts/format.sh                 every tracked *.cpp and *.h
#   scripts/format.sh --staged        the sources staged for the next commit (the pre-commit hook)
#   scripts/format.sh file.cpp ...    those files
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--staged" ]; then
    mapfile -t files < <(git diff --cached --name-only --diff-filter=ACMR -- '*.cpp' '*.h')
elif [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi
[ ${#files[@]} -eq 0 ] && exit 0
clang-format -i "${files[@]}"
