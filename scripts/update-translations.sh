#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Brings the catalogues translations/keyweave_<language>.ts in step with the texts of src/: a new
# text is added as unfinished, a text that is gone is dropped, a translated one is kept. Then
# translate what is unfinished (Qt Linguist: `linguist translations/keyweave_de.ts`, or any text
# editor: fill in <translation> and remove its type="unfinished") and commit sources and
# catalogues together. The build compiles the catalogues; it never runs this script.
#   scripts/update-translations.sh           update the catalogues in place, list what is unfinished
#   scripts/update-translations.sh --check   change nothing; fail while a catalogue, brought up to
#                                            date, would hold an unfinished entry (the test suite
#                                            runs this)
# LUPDATE names the lupdate program to use (default: lupdate from the PATH).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
lupdate="${LUPDATE:-lupdate}"
languages=(de fr)

check=0
case "${1:-}" in
    --check) check=1 ;;
    "") ;;
    *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

target="$root/translations"
if [ "$check" = 1 ]; then
    target="$(mktemp -d)"
    trap 'rm -rf "$target"' EXIT
    cp "$root"/translations/keyweave_*.ts "$target/"
fi

catalogues=()
for language in "${languages[@]}"; do
    catalogues+=("$target/keyweave_$language.ts")
done
# No line numbers in the catalogues: a change elsewhere in a file then leaves them as they are,
# and branches that add texts merge without conflicts in them.
(cd "$root" && "$lupdate" -silent -locations none -no-obsolete -extensions cpp,h,ui \
    -source-language en src -ts "${catalogues[@]}")

status=0
for catalogue in "${catalogues[@]}"; do
    python3 - "$catalogue" <<'PYTHON' || status=1
import sys
import xml.etree.ElementTree as ET

path = sys.argv[1]
unfinished = []
for context in ET.parse(path).getroot().iter("context"):
    name = context.findtext("name")
    for message in context.iter("message"):
        translation = message.find("translation")
        empty = translation is None or (not (translation.text or "").strip() and not translation.findall("numerusform"))
        if empty or translation.get("type") == "unfinished":
            unfinished.append(f"  {name}: {message.findtext('source')!r}")
name = path.rsplit("/", 1)[-1]
if unfinished:
    print(f"{name}: {len(unfinished)} unfinished entries:")
    print("\n".join(unfinished))
    sys.exit(1)
print(f"{name}: every entry translated")
PYTHON
done
exit "$status"
