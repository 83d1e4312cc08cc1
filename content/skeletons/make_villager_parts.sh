#!/bin/sh
# Draws the villager's part images (flat cartoon style: solid fills, one dark outline) into
# uiproject/Villager/. The outputs are committed; run this again after changing a part.
set -e
cd "$(dirname "$0")/uiproject/Villager"

outline="#3b2a20"
skin="#f2c29b"
tunic="#5c8d3f"
trousers="#6b4a2e"
hat="#c9a04a"
belt="#4a3020"

# part NAME WIDTH HEIGHT FILL DRAW...: a transparent canvas with the shapes drawn in the fill and outline.
part() {
  name=$1 w=$2 h=$3 fill=$4
  shift 4
  convert -size "${w}x${h}" xc:none -fill "$fill" -stroke "$outline" -strokewidth 3 "$@" \
    -strip -define png:exclude-chunks=date,time "PNG32:$name.png"
}

part head 48 48 "$skin" -draw "circle 24,24 24,3" \
  -fill "$outline" -stroke none -draw "circle 31,21 31,18" -draw "circle 19,21 19,18" \
  -fill none -stroke "$outline" -strokewidth 2 -draw "arc 16,24 32,36 20,160"
part hat 60 22 "$hat" -draw "roundrectangle 2,14 57,20 3,3" -draw "roundrectangle 14,2 45,16 6,6"
part torso 42 62 "$tunic" -draw "roundrectangle 2,2 39,59 10,10"
part belt 44 10 "$belt" -draw "roundrectangle 2,2 41,7 2,2"
part arm_upper 16 36 "$tunic" -draw "roundrectangle 2,2 13,33 5,5"
part arm_lower 14 32 "$skin" -draw "roundrectangle 2,2 11,29 5,5"
part hand 16 16 "$skin" -draw "circle 8,8 8,2"
part leg_upper 18 38 "$trousers" -draw "roundrectangle 2,2 15,35 5,5"
part leg_lower 16 36 "$trousers" -draw "roundrectangle 2,2 13,33 5,5"
part foot 26 14 "$outline" -draw "roundrectangle 2,2 23,11 5,5"
# The guard skin's helmet.
part helmet 54 32 "#8a8f98" -draw "roundrectangle 2,16 51,29 4,4" -draw "roundrectangle 8,2 45,22 10,10"
