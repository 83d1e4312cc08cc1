#!/bin/sh
# Draws the sprites of the "Common" atlas (content/sprites/uiproject/Common) with ImageMagick. The PNGs are
# kept in the content; run this again only to change them.
set -eu
out="$(dirname "$0")/../../content/sprites/uiproject/Common"
mkdir -p "$out"
# A sliceable button background: 12-pixel rounded corners (see atlas.json for its border).
convert -size 120x48 xc:none -fill '#f2a33a' -stroke '#8a4b00' -strokewidth 2 \
    -draw 'roundrectangle 1,1 118,46 12,12' -strip "png32:$out/btn_bg.png"
# A close icon: a white cross on a dark disc.
convert -size 48x48 xc:none -fill '#3a3a3a' -draw 'circle 24,24 24,2' \
    -stroke white -strokewidth 5 -draw 'line 15,15 33,33' -draw 'line 33,15 15,33' -strip "png32:$out/icon_close.png"
