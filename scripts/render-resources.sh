#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the embedded pictures and icons from their SVG drawings in resources/svg/ into
# resources/png/ and resources/ico/, and the packaged desktop icons into packaging/icons/.
# The build does not run this: the rendered files are committed next to their drawings.
# Run it after changing a drawing and commit both.
#
# Needs these Debian packages (not needed by the normal build):
#   librsvg2-bin      rsvg-convert, SVG to PNG
#   imagemagick       JPEG and multi-size ICO writing, PNG compression
#   fonts-dejavu-core the face used by the lettering on the drawings
# e.g. apt-get install librsvg2-bin imagemagick fonts-dejavu-core
#
# The LED images in resources/led/ are embedded as SVG and need no rendering.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
svg=$root/resources/svg
res=$root/resources

# Prefer ImageMagick's own binaries over any other "convert" on the PATH.
im=""
for candidate in magick convert-im6.q16 /usr/bin/convert; do
    if command -v "$candidate" >/dev/null 2>&1; then
        im=$candidate
        break
    fi
done
for tool in rsvg-convert "$im"; do
    if [ -z "$tool" ] || ! command -v "$tool" >/dev/null 2>&1; then
        echo "render-resources: missing tool; install librsvg2-bin imagemagick fonts-dejavu-core" >&2
        exit 1
    fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Date chunks and metadata would make every run a change in version control.
im_png=(-strip -define "png:exclude-chunks=date,time" -define png:compression-level=9)

# png <drawing> <width> <height> <output below resources/>
png() {
    mkdir -p "$(dirname "$res/$4")"
    rsvg-convert -w "$2" -h "$3" "$svg/$1" -o "$tmp/out.png"
    "$im" "$tmp/out.png" "${im_png[@]}" "PNG32:$res/$4"
    echo "$4 ${2}x$3"
}

# opaque <drawing> <width> <height> <output> <colour behind transparent parts>: a picture without
# transparency and with few colours (a gradient) as a palette PNG, lossless and quick to decode
opaque() {
    mkdir -p "$(dirname "$res/$4")"
    rsvg-convert -w "$2" -h "$3" "$svg/$1" -o "$tmp/out.png"
    "$im" "$tmp/out.png" -background "$5" -flatten "$tmp/flat.png"
    if [ "$("$im" "$tmp/flat.png" -format %k info:)" -gt 256 ]; then
        echo "render-resources: $1 has more than 256 colours; a palette would lose some" >&2
        exit 1
    fi
    "$im" "$tmp/flat.png" "${im_png[@]}" "PNG8:$res/$4"
    echo "$4 ${2}x$3"
}

# jpg <drawing> <width> <height> <output> <colour behind transparent parts>
jpg() {
    mkdir -p "$(dirname "$res/$4")"
    rsvg-convert -w "$2" -h "$3" "$svg/$1" -o "$tmp/out.png"
    "$im" "$tmp/out.png" -background "$5" -flatten -strip -quality 92 -sampling-factor 4:4:4 \
        -interlace none "$res/$4"
    echo "$4 ${2}x$3"
}

# ico <output> <drawing>:<size>...: one icon file holding every size, each drawn from its drawing
ico() {
    local output=$1
    shift
    local images=()
    for item in "$@"; do
        local drawing=${item%%:*} size=${item##*:}
        rsvg-convert -w "$size" -h "$size" "$svg/$drawing" -o "$tmp/ico-$size.png"
        images+=("$tmp/ico-$size.png")
    done
    mkdir -p "$(dirname "$res/$output")"
    "$im" "${images[@]}" -strip "$res/$output"
    echo "$output ${*##*:}"
}

# twice <kind> <drawing> <width> <height> <output> [<colour>]: the picture, and beside it its twin at
# twice the size, "name@2x.png" for "name.png". Qt reads the twin instead of the picture, by that name,
# only for a screen of device pixel ratio 2 (a scale factor of 2), so a start at scale 1 never
# reads it.
twice() {
    local kind=$1 drawing=$2 width=$3 height=$4 output=$5
    shift 5
    "$kind" "$drawing" "$width" "$height" "$output" "$@"
    "$kind" "$drawing" $((width * 2)) $((height * 2)) "${output%.*}@2x.${output##*.}" "$@"
}

ico ico/KaldenoKeyboardIcon256x256.ico app_icon_small.svg:16 app_icon_small.svg:32 app_icon.svg:48 app_icon.svg:64 \
    app_icon.svg:128 app_icon.svg:256
# Every picture is stored at the size it is shown: the program decodes each one while it starts,
# hidden in the tray, and a larger one only costs time and memory before it is scaled down. The
# pictures of the windows have twins for a scale factor of 2.
twice opaque background.svg 1024 580 png/EmptyBackground.png '#eef1f4'
# The 151 x 541 label shows the picture as large as fits with its proportions kept: 113 x 541.
twice jpg control_module.svg 113 541 png/Kaldeno_knob_numbers.jpg '#11161c'
# The main window's 211 x 41 label; the About dialog's is a little smaller.
twice png logo.svg 211 41 png/logo.png
# The connection picture's 32 x 32 label.
twice png plug_unplugged.svg 32 32 png/image002.png
twice png plug_plugged.svg 32 32 png/image004.png
# Trays draw their icons at 16 to 24 pixels; twice that serves a high-density screen, so the tray
# icons have no twins. Nor has the settings picture, shown at 44 x 44 pixels at most.
png tray_offline.svg 48 48 png/kaldeno_offline.png
png tray_online.svg 48 48 png/kaldeno_online.png
twice png channel_switch_off.svg 31 31 png/Switches/no_effect/31x31/image001.png
twice png channel_switch_lit.svg 31 31 png/Switches/no_effect/31x31/image006a.png
twice png fader_start_off.svg 23 54 png/faderstart_klein_6.png
twice png fader_start_lit.svg 23 54 png/faderstart_klein_6a.png
png settings.svg 512 512 png/settings.png

# The desktop icon theme's copies of the application icon, installed by the package, from the
# same drawings and at the same sizes as the window icon.
for item in app_icon_small.svg:16 app_icon_small.svg:32 app_icon.svg:48 app_icon.svg:64 app_icon.svg:128 \
    app_icon.svg:256; do
    drawing=${item%%:*} size=${item##*:}
    rsvg-convert -w "$size" -h "$size" "$svg/$drawing" -o "$tmp/icon.png"
    "$im" "$tmp/icon.png" "${im_png[@]}" "PNG32:$root/packaging/icons/keyweave-$size.png"
    echo "packaging/icons/keyweave-$size.png ${size}x$size"
done
