#!/usr/bin/env bash
# Remakes the application icons under packaging/ from the archer art: bash packaging/make_icons.sh
#
# The icon is the aiming archer as the game draws it, frame 0 (the archer) under frame 1 (the drawn
# bow), cut square around the figure from the drawing that files/corvane.png is made from, so that the
# large sizes are as sharp as the small ones. Writes the hicolor PNGs packaging/icons/NxN/ID.png and the
# Windows icon packaging/windows/corvane.ico holding every size; the same art gives the same bytes.
# Needs rsvg-convert and ImageMagick's convert (bash tools/setup.sh --assets installs them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
art="$root/tools/assets/art/corvane.svg"
id=org.corvane.Corvane
sizes=(16 24 32 48 64 128 256)
# Drawn at four times the frames' 96 pixels; the square cut, in frame pixels, holds the whole figure.
zoom=4
cut_x=21 cut_y=13 cut_side=74

for tool in rsvg-convert convert; do
    command -v "$tool" > /dev/null || { echo "make_icons.sh: $tool is missing (bash tools/setup.sh --assets)" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

rsvg-convert --zoom "$zoom" --format png --output "$work/frames.png" "$art"
frame=$((96 * zoom))
side=$((cut_side * zoom))
cut="${side}x${side}+$((cut_x * zoom))+$((cut_y * zoom))"
convert "$work/frames.png" \
    \( -clone 0 -crop "${frame}x${frame}+0+0" +repage -crop "$cut" +repage \) \
    \( -clone 0 -crop "${frame}x${frame}+${frame}+0" +repage -crop "$cut" +repage \) \
    -delete 0 -background none -compose over -flatten "$work/archer.png"

# No time stamps or other metadata in the written files, so that a remake changes nothing.
plain=(-strip -define "png:exclude-chunks=date,time")
pngs=()
for size in "${sizes[@]}"; do
    out="$root/packaging/icons/${size}x${size}/$id.png"
    mkdir -p "$(dirname "$out")"
    convert "$work/archer.png" -filter Lanczos -resize "${size}x${size}" "${plain[@]}" "PNG32:$out"
    pngs+=("$out")
done
mkdir -p "$root/packaging/windows"
convert "${pngs[@]}" "${plain[@]}" "$root/packaging/windows/corvane.ico"
echo "icons written to $root/packaging/icons and $root/packaging/windows/corvane.ico"
