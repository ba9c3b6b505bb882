#!/bin/sh
# Writes docs/contact_sheet.png: every generated picture of the game on one sheet,
# plus the tank and the cars drawn over the meadow as the game draws them.
# Usage: sh tools/contact_sheet.sh [BUILD_DIR]   (build/test by default, as tools/test.sh
# builds it; the target walzenritt_assets must have been built there)
# Needs ImageMagick (convert, montage, identify).
set -eu

if [ $# -gt 1 ]; then
    echo "usage: $0 [BUILD_DIR]" >&2
    exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build/test}
assets="$build/generated/assets"
out="$repo/docs/contact_sheet.png"
if [ ! -f "$assets/BMP_STARTUP.bmp" ]; then
    echo "$0: no generated pictures in $assets (build the target walzenritt_assets first)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Full-screen pictures and sheets at half size, small pictures enlarged with hard pixels.
for name in BMP_STARTUP BMP_TOPTIMELIST BMP_END BMP_PANZER BMP_PANZERTURM BMP_EXPLOSION \
            BMP_AUTO BMP_PLATT BMP_TEXT BMP_GRAS BMP_HANF BMP_HANF_PLATT BMP_KRATER \
            BMP_PLATTAUTO BMP_MAUSZEIGER; do
    src="$assets/$name.bmp"
    width=$(identify -format '%w' "$src")
    if [ "$width" -ge 800 ]; then
        scale="-filter box -resize 50%"
    elif [ "$width" -ge 300 ]; then
        scale=""
    elif [ "$width" -ge 90 ]; then
        scale="-filter point -resize 200%"
    else
        scale="-filter point -resize 600%"
    fi
    # shellcheck disable=SC2086
    convert "$src" $scale "$work/$name.png"
done

# As in play: hull and turret together, and the cars, over the meadow (white is transparent).
convert -size 800x600 tile:"$assets/BMP_GRAS.bmp" \
    \( "$assets/BMP_PANZER.bmp" -transparent white \) -composite \
    \( "$assets/BMP_PANZERTURM.bmp" -transparent white \) -composite \
    -filter box -resize 50% "$work/tank_over_meadow.png"
convert -size 360x240 tile:"$assets/BMP_GRAS.bmp" \
    \( "$assets/BMP_AUTO.bmp" -transparent white \) -composite "$work/cars_over_meadow.png"
convert -size 360x240 tile:"$assets/BMP_GRAS.bmp" \
    \( "$assets/BMP_PLATT.bmp" -transparent white \) -composite "$work/flat_cars_over_meadow.png"

# The icon at all six sizes: 16 to 128 side by side at their own size, 256 alone, and the
# two pixel-art sizes enlarged with hard pixels (16 eight times, 32 four times).
convert -background '#808080' \
    "$assets/icon_16.png" "$assets/icon_32.png" "$assets/icon_48.png" "$assets/icon_64.png" \
    "$assets/icon_128.png" -gravity east -splice 12x0 -gravity south +append \
    -gravity center -extent 360x150 "$work/icons_16_32_48_64_128.png"
convert "$assets/icon_256.png" -background '#808080' -flatten "$work/icon_256.png"
convert -background '#808080' "$assets/icon_16.png" -filter point -resize 800% \
    "$work/icon_16_enlarged.png"
convert -background '#808080' "$assets/icon_32.png" -filter point -resize 400% \
    "$work/icon_32_enlarged.png"
convert -background '#808080' "$work/icon_16_enlarged.png" "$work/icon_32_enlarged.png" \
    -gravity east -splice 16x0 +append +repage -alpha remove "$work/icons_16_32_enlarged.png"

montage -label '%t' \
    "$work/BMP_STARTUP.png" "$work/BMP_TOPTIMELIST.png" "$work/BMP_END.png" \
    "$work/BMP_PANZER.png" "$work/BMP_PANZERTURM.png" "$work/tank_over_meadow.png" \
    "$work/BMP_AUTO.png" "$work/BMP_PLATT.png" "$work/BMP_EXPLOSION.png" \
    "$work/cars_over_meadow.png" "$work/flat_cars_over_meadow.png" "$work/BMP_TEXT.png" \
    "$work/BMP_GRAS.png" "$work/BMP_HANF.png" "$work/BMP_HANF_PLATT.png" \
    "$work/BMP_KRATER.png" "$work/BMP_PLATTAUTO.png" "$work/BMP_MAUSZEIGER.png" \
    "$work/icons_16_32_48_64_128.png" "$work/icon_256.png" "$work/icons_16_32_enlarged.png" \
    -tile 3x -geometry '400x300>+10+10' -background '#3a3a3a' -fill white -pointsize 15 -depth 8 "$out"
echo "wrote $out"
