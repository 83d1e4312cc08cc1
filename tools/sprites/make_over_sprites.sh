#!/bin/sh
# Draws the sprites of the level-end screen's atlas (content/sprites/uiproject/MOverPanel) with ImageMagick,
# in the screens' palette. The PNGs are kept in the content; run this again only to change them.
set -eu
out="$(dirname "$0")/../../content/sprites/uiproject/MOverPanel"
mkdir -p "$out"
cd "$out"

CREAM='#FFF4DC' BROWN='#8A5A2B' ORANGE='#FF9F1C' ORANGE_SHADE='#D9730D' GREEN='#4CBF56'
GREEN_SHADE='#2E8B3A' BLUE='#3A86FF' BLUE_SHADE='#2760C4' RED='#E63946' RED_SHADE='#A8202C' GOLD='#FFC300'
GOLD_SHADE='#D98E00' DARK='#4A2C12'

save() { # save <name> <convert args...>: writes <name>.png
    name=$1
    shift
    convert "$@" -strip "png32:$name.png"
}

# ---- panels and buttons (sliced: see atlas.json) ----
save panel_bg -size 160x160 xc:none -fill "$BROWN" -draw 'roundrectangle 0,0 159,159 30,30' \
    -fill "$CREAM" -draw 'roundrectangle 7,7 152,152 24,24'
save panel_inner -size 96x96 xc:none -fill '#F3DFB8' -draw 'roundrectangle 0,0 95,95 20,20'
for b in "orange $ORANGE $ORANGE_SHADE" "green $GREEN $GREEN_SHADE" "blue $BLUE $BLUE_SHADE"; do
    set -- $b
    save "btn_$1" -size 160x128 xc:none -fill "$3" -draw 'roundrectangle 0,8 159,127 28,28' \
        -fill "$2" -draw 'roundrectangle 0,0 159,115 28,28' \
        -fill 'rgba(255,255,255,0.28)' -draw 'roundrectangle 14,8 145,44 16,16'
    save "round_$1" -size 150x158 xc:none -fill "$3" -draw 'circle 75,83 75,8' \
        -fill "$2" -draw 'circle 75,75 75,0' -fill 'rgba(255,255,255,0.28)' -draw 'ellipse 75,34 44,18 0,360'
done
save pill_bg -size 120x84 xc:none -fill 'rgba(74,44,18,0.62)' -draw 'roundrectangle 0,0 119,83 42,42'

# ---- title ribbons ----
ribbon() { # ribbon <name> <face> <shade>
    save "$1" -size 760x180 xc:none -fill "$3" \
        -draw 'polygon 0,70 110,70 110,170 60,150 0,170 30,120' \
        -draw 'polygon 759,70 650,70 650,170 700,150 759,170 729,120' \
        -fill "$2" -draw 'roundrectangle 70,20 689,140 26,26' \
        -fill 'rgba(255,255,255,0.25)' -draw 'roundrectangle 90,30 669,62 14,14'
}
ribbon ribbon_win "$ORANGE" "$ORANGE_SHADE"
ribbon ribbon_fail "$RED" "$RED_SHADE"

# ---- icons ----
save icon_coin -size 96x96 xc:none -fill "$GOLD_SHADE" -draw 'circle 48,50 48,4' -fill "$GOLD" \
    -draw 'circle 48,46 48,4' -fill none -stroke "$GOLD_SHADE" -strokewidth 5 -draw 'circle 48,46 48,18' \
    -stroke 'rgba(255,255,255,0.7)' -strokewidth 4 -draw 'arc 20,18 76,74 200,250'
save icon_diamond -size 96x96 xc:none -fill '#2A5FC0' -draw 'polygon 48,92 4,34 22,10 74,10 92,34' \
    -fill '#6FB8FF' -draw 'polygon 48,84 14,34 28,16 68,16 82,34' \
    -fill '#BFE3FF' -draw 'polygon 28,16 48,34 68,16' -fill '#3A86FF' -draw 'polygon 14,34 82,34 48,84'
save icon_star -size 120x116 xc:none -fill "$GOLD_SHADE" \
    -draw 'polygon 60,6 76,42 116,44 84,70 96,110 60,88 24,110 36,70 4,44 44,42' -fill "$GOLD" \
    -draw 'polygon 60,16 73,46 104,48 80,68 89,99 60,81 31,99 40,68 16,48 47,46'
save icon_video -size 96x96 xc:none -fill "$RED_SHADE" -draw 'roundrectangle 4,14 91,85 18,18' \
    -fill "$RED" -draw 'roundrectangle 4,10 91,80 18,18' -fill white -draw 'polygon 38,28 38,62 66,45'
save icon_idea2 -size 96x96 xc:none -fill "$GOLD" -draw 'circle 48,40 48,8' \
    -draw 'polygon 32,58 64,58 60,72 36,72' -fill '#8A8A8A' -draw 'roundrectangle 34,72 62,88 6,6' \
    -fill 'rgba(255,255,255,0.8)' -draw 'ellipse 38,30 8,12 0,360'
save icon_home -size 96x96 xc:none -fill white -draw 'polygon 48,8 6,46 18,46 18,86 78,86 78,46 90,46' \
    -fill "$BLUE_SHADE" -draw 'roundrectangle 38,56 58,86 4,4'
save icon_restart -size 96x96 xc:none -fill none -stroke white -strokewidth 12 -draw 'arc 14,14 82,82 40,320' \
    -stroke none -fill white -draw 'polygon 62,4 88,30 56,38'
save icon_next -size 96x96 xc:none -fill white -draw 'polygon 14,14 14,82 50,48' -draw 'polygon 46,14 46,82 82,48'
save icon_weapon -size 96x96 xc:none -fill none -stroke "$BROWN" -strokewidth 9 -draw 'arc 8,6 70,90 270,90' \
    -stroke '#EDE3D0' -strokewidth 3 -draw 'line 39,10 39,86' -stroke "$DARK" -strokewidth 5 \
    -draw 'line 20,48 88,48' -stroke none -fill "$RED" -draw 'polygon 92,48 76,38 76,58' \
    -fill "$GOLD" -draw 'polygon 10,40 22,48 10,56 16,48'
save icon_gift -size 96x96 xc:none -fill "$RED_SHADE" -draw 'rectangle 12,40 84,90' -fill "$RED" \
    -draw 'rectangle 8,28 88,46' -draw 'rectangle 14,46 82,88' -fill "$GOLD" -draw 'rectangle 42,28 54,88' \
    -draw 'ellipse 36,20 14,10 0,360' -draw 'ellipse 60,20 14,10 0,360' -fill "$GOLD_SHADE" -draw 'circle 48,26 48,20'
save icon_online -size 96x96 xc:none -fill "$BLUE_SHADE" -draw 'circle 48,50 48,6' -fill white \
    -draw 'circle 48,46 48,8' -stroke "$DARK" -strokewidth 6 -draw 'line 48,46 48,22' -draw 'line 48,46 66,54' \
    -stroke none -fill "$RED" -draw 'circle 48,46 48,41'
save icon_task -size 96x96 xc:none -fill '#C98A4B' -draw 'roundrectangle 10,10 86,30 10,10' \
    -draw 'roundrectangle 10,66 86,86 10,10' -fill "$CREAM" -draw 'rectangle 18,24 78,72' \
    -stroke "$BROWN" -strokewidth 4 -draw 'line 28,38 68,38' -draw 'line 28,50 68,50' -draw 'line 28,62 56,62'
save icon_umbrella -size 96x96 xc:none -fill "$RED" -draw 'arc 6,10 90,86 180,360' \
    -draw 'polygon 6,48 90,48 48,40' -fill "$GOLD" -draw 'polygon 48,12 34,48 62,48' \
    -fill none -stroke "$DARK" -strokewidth 6 -draw 'line 48,48 48,80' -draw 'arc 36,72 50,90 0,180'
save icon_settings -size 96x96 xc:none -fill white \
    -draw 'translate 48,48 rectangle -9,-44 9,44 rotate 45 rectangle -9,-44 9,44 rotate 45 rectangle -9,-44 9,44 rotate 45 rectangle -9,-44 9,44' \
    -draw 'circle 48,48 48,14' -fill "$BLUE_SHADE" -draw 'circle 48,48 48,34'
save icon_sound -size 96x96 xc:none -fill white -draw 'polygon 10,34 30,34 54,12 54,84 30,62 10,62' \
    -fill none -stroke white -strokewidth 7 -draw 'arc 44,26 76,70 300,60' -draw 'arc 50,12 92,84 300,60'
save icon_music -size 96x96 xc:none -fill white -draw 'ellipse 28,74 16,12 0,360' -draw 'ellipse 72,64 16,12 0,360' \
    -draw 'rectangle 38,14 46,74' -draw 'rectangle 82,6 88,64' -draw 'polygon 38,14 88,4 88,22 38,32'
save icon_off -size 96x96 xc:none -fill none -stroke "$RED" -strokewidth 10 -draw 'circle 48,48 48,8' \
    -draw 'line 20,20 76,76'
save red_dot -size 44x44 xc:none -fill white -draw 'circle 22,22 22,1' -fill "$RED" -draw 'circle 22,22 22,6'

# ---- guide bubble (a tail at the bottom middle, drawn at its own size) ----
save tip_bubble -size 440x170 xc:none -fill "$BROWN" -draw 'roundrectangle 0,0 439,139 28,28' \
    -draw 'polygon 196,136 244,136 220,169' -fill "$CREAM" -draw 'roundrectangle 6,6 433,133 22,22' \
    -draw 'polygon 202,132 238,132 220,160'
convert tip_bubble.png -flip -strip png32:tip_bubble_up.png
