#!/usr/bin/env bash
# Renders the desktop icon theme's copies of the application icon into packaging/icons/, from the
# same drawings as the window icon (resources/svg/app_icon*.svg) and at the same sizes. The build
# does not run this: the PNG files are committed. Run it after changing a drawing and commit both.
#
# Needs librsvg2-bin (rsvg-convert) and imagemagick, like scripts/render-resources.sh.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
svg=$root/resources/svg
out=$root/packaging/icons

im=""
for candidate in magick convert-im6.q16 /usr/bin/convert; do
    if command -v "$candidate" >/dev/null 2>&1; then
        im=$candidate
        break
    fi
done
for tool in rsvg-convert "$im"; do
    if [ -z "$tool" ] || ! command -v "$tool" >/dev/null 2>&1; then
        echo "render-icons: missing tool; install librsvg2-bin imagemagick" >&2
        exit 1
    fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The small sizes come from the drawing made for the pixel grid, as in the window icon.
for item in app_icon_small.svg:16 app_icon_small.svg:32 app_icon.svg:48 app_icon.svg:64 app_icon.svg:128 \
    app_icon.svg:256; do
    drawing=${item%%:*} size=${item##*:}
    rsvg-convert -w "$size" -h "$size" "$svg/$drawing" -o "$tmp/out.png"
    "$im" "$tmp/out.png" -strip -define "png:exclude-chunks=date,time" -define png:compression-level=9 \
        "PNG32:$out/keyweave-$size.png"
    echo "packaging/icons/keyweave-$size.png ${size}x$size"
done
