#!/bin/sh
# Draws what the home screen (MHomePanel), the level card (MGameStartPanel) and the prop choice
# (MChoosePanel) need beyond the shared art kit (content/sprites/uiproject/README.md), with ImageMagick and
# in the kit's style: white-faced glyphs in a dark #3b2a20 outline, the kit's palette. The PNGs are kept in
# the content; run this again only to change them.
set -eu
root="$(dirname "$0")/../../content/sprites/uiproject"
home="$root/MHomePanel"
card="$root/MGameStartPanel"
choose="$root/MChoosePanel"
mkdir -p "$home" "$card" "$choose"
line='#3b2a20'

save() { convert "$@" -strip "png32:$out"; }

# ---- home: the three gift and task glyphs the kit lacks, and the hero until its skeleton ships ----
out="$home/icon_daily.png"
save -size 96x96 xc:none -stroke "$line" -strokewidth 5 -fill white -draw 'roundrectangle 10,16 86,88 12,12' \
    -fill '#f24b3d' -draw 'roundrectangle 10,16 86,38 12,12' -fill "$line" -stroke none \
    -draw 'roundrectangle 26,6 34,26 4,4' -draw 'roundrectangle 62,6 70,26 4,4' \
    -fill '#ffd23f' -stroke "$line" -strokewidth 3 \
    -draw 'polygon 48,44 54,58 69,58 57,67 62,82 48,73 34,82 39,67 27,58 42,58'
out="$home/icon_task.png"
save -size 96x96 xc:none -stroke "$line" -strokewidth 5 -fill white -draw 'circle 48,50 48,10' \
    -strokewidth 7 -draw 'line 48,50 48,26' -draw 'line 48,50 66,58' -stroke none -fill '#4cbf3a' \
    -draw 'circle 48,50 48,44' -fill "$line" -draw 'roundrectangle 40,2 56,12 4,4'
out="$home/icon_umbrella.png"
save -size 96x96 xc:none -stroke "$line" -strokewidth 5 -fill '#2f9bef' -draw 'path "M 8,50 A 40,40 0 0 1 88,50 Z"' \
    -fill '#ffd23f' -draw 'polygon 48,12 34,50 62,50' -fill none -strokewidth 7 \
    -draw 'line 48,50 48,80' -draw 'arc 30,70 50,90 0,180'
# The hero: an archer in a green hood holding a drawn bow.
out="$home/hero_standin.png"
save -size 320x440 xc:none \
    -fill 'rgba(0,0,0,0.18)' -draw 'ellipse 160,424 110,16 0,360' \
    -fill '#6b4423' -draw 'roundrectangle 110,300 146,420 14,14' -draw 'roundrectangle 174,300 210,420 14,14' \
    -fill "$line" -draw 'roundrectangle 100,400 150,428 10,10' -draw 'roundrectangle 170,400 220,428 10,10' \
    -fill '#4f9e34' -draw 'polygon 96,170 224,170 240,330 80,330' \
    -fill '#7a4a1e' -draw 'rectangle 92,286 228,304' -fill '#ffd23f' -draw 'rectangle 150,284 170,306' \
    -fill '#f2c39a' -draw 'circle 160,120 160,64' \
    -fill '#4f9e34' -draw 'polygon 96,118 160,30 224,118 206,96 160,70 114,96' \
    -fill "$line" -draw 'circle 140,124 140,116' -draw 'circle 180,124 180,116' \
    -fill '#f2c39a' -draw 'roundrectangle 214,190 290,214 12,12' \
    -fill none -stroke '#7a4a1e' -strokewidth 10 -draw 'arc 226,110 316,330 -80,80' \
    -stroke '#fff6e0' -strokewidth 3 -draw 'line 276,118 276,322' \
    -stroke "$line" -strokewidth 6 -draw 'line 200,210 306,210' -stroke none -fill '#f24b3d' \
    -draw 'polygon 318,210 300,200 300,220' \
    -fill '#7a4a1e' -draw 'roundrectangle 70,150 100,260 10,10' -fill '#ffd23f' -draw 'polygon 74,150 84,126 94,150'

# ---- level card: the goal and damage glyphs ----
out="$card/icon_target.png"
save -size 96x96 xc:none -stroke "$line" -strokewidth 4 -fill '#f24b3d' -draw 'circle 48,48 48,6' \
    -stroke none -fill white -draw 'circle 48,48 48,17' -fill '#f24b3d' -draw 'circle 48,48 48,28' \
    -fill white -draw 'circle 48,48 48,39'
out="$card/icon_sword.png"
save -size 96x96 xc:none -stroke "$line" -strokewidth 4 -fill '#e8eef5' -draw 'polygon 80,6 90,16 40,66 30,56' \
    -fill '#ffd23f' -draw 'polygon 22,50 46,74 40,80 16,56' -fill '#7a4a1e' -draw 'polygon 24,66 30,72 14,88 8,82'

# ---- prop choice: the burst that ends the choice effect ----
out="$choose/burst.png"
save -size 256x256 xc:none -fill 'rgba(255,210,63,0.92)' -stroke '#e0a000' -strokewidth 4 \
    -draw 'polygon 128,4 150,90 234,42 172,116 252,128 172,142 234,214 150,166 128,252 106,166 22,214 84,142 4,128 84,116 22,42 106,90' \
    -stroke none -fill 'rgba(255,246,224,0.96)' -draw 'circle 128,128 128,80'
