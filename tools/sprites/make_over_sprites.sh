#!/bin/sh
# Draws the level-end screen's own icons (content/sprites/uiproject/MOverPanel) with ImageMagick: the glyphs
# the shared art kit lacks, in its style (white or coloured shapes with a dark outline, 96 x 96). The PNGs
# are kept in the content; run this again only to change them.
set -eu
out="$(dirname "$0")/../../content/sprites/uiproject/MOverPanel"
mkdir -p "$out"
cd "$out"

OUTLINE='#3b2a20' RED='#f24b3d' GOLD='#ffd23f' BLUE='#2f9bef' WOOD='#c98a4b' BODY='#fff6e0'

save() { # save <name> <convert args...>: writes <name>.png
    name=$1
    shift
    convert "$@" -strip "png32:$name.png"
}

# Online gift: a clock face.
save icon_online -size 96x96 xc:none -stroke "$OUTLINE" -strokewidth 6 -fill white -draw 'circle 48,50 48,10' \
    -strokewidth 7 -draw 'line 48,50 48,26' -draw 'line 48,50 66,58' -stroke none -fill "$RED" -draw 'circle 48,50 48,44'
# Idle tasks: a scroll with lines.
save icon_task -size 96x96 xc:none -stroke "$OUTLINE" -strokewidth 5 -fill "$BODY" -draw 'rectangle 20,20 76,76' \
    -fill "$WOOD" -draw 'roundrectangle 12,10 84,28 9,9' -draw 'roundrectangle 12,68 84,86 9,9' \
    -strokewidth 5 -draw 'line 30,40 66,40' -draw 'line 30,54 58,54'
# Umbrella gift.
save icon_umbrella -size 96x96 xc:none -stroke "$OUTLINE" -strokewidth 5 -fill "$RED" \
    -draw 'path "M 8,50 A 40,38 0 0 1 88,50 Z"' -fill "$GOLD" -draw 'path "M 48,12 L 34,50 L 62,50 Z"' \
    -fill none -strokewidth 7 -draw 'line 48,50 48,80' -draw 'arc 34,70 50,90 0,180'
# Next level: a double chevron.
save icon_next -size 96x96 xc:none -stroke "$OUTLINE" -strokewidth 5 -fill white \
    -draw 'polygon 10,14 10,82 48,48' -draw 'polygon 46,14 46,82 86,48'
