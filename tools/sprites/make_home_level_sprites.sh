#!/bin/sh
# Draws the atlases of the home screen (MHomePanel), the level card (MGameStartPanel) and the prop choice
# (MChoosePanel) with ImageMagick, in the screens' shared palette. The PNGs are kept in the content; run this
# again only to change them. The slice borders are in each folder's atlas.json.
set -eu
root="$(dirname "$0")/../../content/sprites/uiproject"
home="$root/MHomePanel"
card="$root/MGameStartPanel"
choose="$root/MChoosePanel"
mkdir -p "$home" "$card" "$choose"

save() { convert "$@" -strip "png32:$out"; }

# ---- shared pieces ----
# Cream panel with a brown border, 24-pixel corners (slice 36).
panel() {
    out="$1/panel_cream.png"
    save -size 112x112 xc:none -fill '#8A5A2B' -draw 'roundrectangle 0,0 111,111 28,28' \
        -fill '#FFF4DC' -draw 'roundrectangle 6,6 105,105 24,24'
}
# A raised button: face over a darker lip (slice 40).
button() {
    out="$1/$2.png"
    save -size 120x128 xc:none -fill "$4" -draw 'roundrectangle 0,8 119,127 28,28' \
        -fill "$3" -draw 'roundrectangle 0,0 119,115 28,28' \
        -fill 'rgba(255,255,255,0.28)' -draw 'roundrectangle 10,6 109,40 18,18'
}
dim() {
    out="$1/dim.png"
    save -size 8x8 xc:'rgba(20,12,4,0.62)'
}
for d in "$home" "$card" "$choose"; do panel "$d"; done
button "$home" btn_orange '#FF9F1C' '#D9730D'
button "$home" btn_green '#4CBF56' '#2E8B3A'
button "$home" btn_blue '#3A86FF' '#2459B8'
button "$card" btn_orange '#FF9F1C' '#D9730D'
button "$choose" btn_green '#4CBF56' '#2E8B3A'
dim "$card"
dim "$choose"

# ---- home ----
out="$home/bg_sky.png"
save -size 16x512 gradient:'#7EC8F0-#BDE6FA'
# Rolling hills with a path, the hero's ground.
out="$home/hills.png"
save -size 540x300 xc:none \
    -fill '#8FD16A' -draw 'ellipse 90,260 260,150 0,360' -draw 'ellipse 470,250 240,140 0,360' \
    -fill '#6DBB4C' -draw 'ellipse 270,330 420,170 0,360' \
    -fill '#E9D3A0' -draw 'polygon 230,300 310,300 360,170 330,170'
out="$home/cloud.png"
save -size 220x110 xc:none -fill 'rgba(255,255,255,0.92)' \
    -draw 'circle 70,70 70,30' -draw 'circle 120,55 120,8' -draw 'circle 165,72 165,38' \
    -draw 'roundrectangle 30,60 200,104 22,22'
# A dark translucent capsule behind the stock counts (slice 30).
out="$home/pill.png"
save -size 64x64 xc:none -fill 'rgba(74,44,18,0.45)' -draw 'roundrectangle 0,0 63,63 31,31'
out="$home/icon_coin.png"
save -size 96x96 xc:none -fill '#D99A00' -draw 'circle 48,48 48,4' -fill '#FFC300' -draw 'circle 48,44 48,6' \
    -fill '#FFE07A' -draw 'circle 48,44 48,20' -fill '#D99A00' -draw 'roundrectangle 42,28 54,60 5,5'
out="$home/icon_diamond.png"
save -size 96x96 xc:none -fill '#2459B8' -draw 'polygon 48,90 6,34 24,10 72,10 90,34' \
    -fill '#3A86FF' -draw 'polygon 48,84 12,34 28,14 68,14 84,34' \
    -fill '#9CC4FF' -draw 'polygon 28,14 48,34 68,14' -fill '#6BA6FF' -draw 'polygon 12,34 84,34 48,84'
out="$home/icon_gear.png"
save -size 96x96 xc:none -fill white -stroke '#4A2C12' -strokewidth 3 \
    -draw 'polygon 42,4 54,4 56,16 68,21 78,13 86,21 78,31 83,43 95,44 95,56 83,58 78,69 86,79 78,87 68,79 56,84 54,95 42,95 40,84 28,79 18,87 10,79 18,69 13,58 1,56 1,44 13,43 18,31 10,21 18,13 28,21 40,16' \
    -fill '#3A86FF' -draw 'circle 48,50 48,34'
out="$home/icon_sound.png"
save -size 96x96 xc:none -fill white -draw 'polygon 10,36 30,36 54,14 54,82 30,62 10,62' \
    -fill none -stroke white -strokewidth 7 -draw 'arc 46,26 78,70 -60,60' -draw 'arc 52,12 94,84 -60,60'
out="$home/icon_music.png"
save -size 96x96 xc:none -fill white -draw 'ellipse 28,74 16,12 0,360' -draw 'ellipse 72,64 16,12 0,360' \
    -draw 'polygon 38,74 44,74 44,22 82,12 82,64 88,64 88,4 38,16'
out="$home/icon_mute.png"
save -size 96x96 xc:none -fill none -stroke '#E63946' -strokewidth 10 -draw 'circle 48,48 48,10' \
    -draw 'line 22,22 74,74'
out="$home/icon_gift.png"
save -size 112x112 xc:none -fill '#B22435' -draw 'roundrectangle 12,46 100,106 10,10' \
    -fill '#E63946' -draw 'roundrectangle 6,30 106,54 10,10' -fill '#FFC300' -draw 'rectangle 48,30 64,106' \
    -draw 'ellipse 40,24 18,12 0,360' -draw 'ellipse 72,24 18,12 0,360' -fill '#B22435' -draw 'circle 56,26 56,18'
out="$home/icon_umbrella.png"
save -size 112x112 xc:none -fill '#3A86FF' -draw 'arc 6,14 106,104 180,360' \
    -fill '#FFC300' -draw 'polygon 56,14 40,59 72,59' -fill none -stroke '#4A2C12' -strokewidth 7 \
    -draw 'line 56,58 56,92' -draw 'arc 36,80 58,104 0,180'
out="$home/icon_daily.png"
save -size 112x112 xc:none -fill '#FFF4DC' -stroke '#8A5A2B' -strokewidth 4 -draw 'roundrectangle 10,18 102,104 12,12' \
    -stroke none -fill '#E63946' -draw 'roundrectangle 12,20 100,44 10,10' -fill '#4A2C12' \
    -draw 'roundrectangle 30,8 40,30 4,4' -draw 'roundrectangle 72,8 82,30 4,4' \
    -fill '#FFC300' -draw 'polygon 56,52 63,68 80,68 66,78 72,95 56,85 40,95 46,78 32,68 49,68'
out="$home/icon_task.png"
save -size 112x112 xc:none -fill '#FFF4DC' -stroke '#8A5A2B' -strokewidth 5 -draw 'circle 56,58 56,10' \
    -stroke '#4A2C12' -strokewidth 7 -draw 'line 56,58 56,28' -draw 'line 56,58 78,68' \
    -stroke none -fill '#4CBF56' -draw 'circle 56,58 56,52'
out="$home/icon_bow.png"
save -size 112x112 xc:none -fill none -stroke '#8A5A2B' -strokewidth 9 -draw 'arc 14,6 90,106 -80,80' \
    -stroke '#FFF4DC' -strokewidth 3 -draw 'line 56,10 56,102' -stroke '#4A2C12' -strokewidth 5 -draw 'line 20,56 100,56' \
    -stroke none -fill '#E63946' -draw 'polygon 104,56 88,46 88,66' -fill '#FFC300' -draw 'polygon 20,56 10,46 16,56 10,66'
out="$home/icon_map.png"
save -size 112x112 xc:none -fill '#E9D3A0' -stroke '#8A5A2B' -strokewidth 4 \
    -draw 'polygon 8,22 38,12 74,22 104,12 104,92 74,102 38,92 8,102' -stroke '#C9A86A' -strokewidth 3 \
    -draw 'line 38,12 38,92' -draw 'line 74,22 74,102' -stroke '#E63946' -strokewidth 6 \
    -draw 'line 60,46 76,62' -draw 'line 76,46 60,62' -stroke '#8A5A2B' -strokewidth 3 -fill none \
    -draw 'bezier 16,80 30,50 46,74 62,54'
out="$home/icon_play.png"
save -size 96x96 xc:none -fill white -draw 'polygon 28,14 82,48 28,82'
out="$home/red_dot.png"
save -size 44x44 xc:none -fill white -draw 'circle 22,22 22,1' -fill '#E63946' -draw 'circle 22,22 22,5'
# The hero until its skeleton ships: an archer in a green hood holding a drawn bow.
out="$home/hero_standin.png"
save -size 320x440 xc:none \
    -fill 'rgba(0,0,0,0.18)' -draw 'ellipse 160,424 110,16 0,360' \
    -fill '#6B4423' -draw 'roundrectangle 110,300 146,420 14,14' -draw 'roundrectangle 174,300 210,420 14,14' \
    -fill '#4A2C12' -draw 'roundrectangle 100,400 150,428 10,10' -draw 'roundrectangle 170,400 220,428 10,10' \
    -fill '#2E8B3A' -draw 'polygon 96,170 224,170 240,330 80,330' \
    -fill '#8A5A2B' -draw 'rectangle 92,286 228,304' -fill '#FFC300' -draw 'rectangle 150,284 170,306' \
    -fill '#F2C39A' -draw 'circle 160,120 160,64' \
    -fill '#2E8B3A' -draw 'polygon 96,118 160,30 224,118 206,96 160,70 114,96' \
    -fill '#4A2C12' -draw 'circle 140,124 140,116' -draw 'circle 180,124 180,116' \
    -fill '#F2C39A' -draw 'roundrectangle 214,190 290,214 12,12' \
    -fill none -stroke '#8A5A2B' -strokewidth 10 -draw 'arc 226,110 316,330 -80,80' \
    -stroke '#FFF4DC' -strokewidth 3 -draw 'line 276,118 276,322' \
    -stroke '#4A2C12' -strokewidth 6 -draw 'line 200,210 306,210' -stroke none -fill '#E63946' \
    -draw 'polygon 318,210 300,200 300,220' \
    -fill '#8A5A2B' -draw 'roundrectangle 70,150 100,260 10,10' -fill '#FFC300' -draw 'polygon 74,150 84,126 94,150'

# ---- level card ----
# Loading bar frame and fill (slice 18).
out="$card/bar_frame.png"
save -size 64x44 xc:none -fill '#8A5A2B' -draw 'roundrectangle 0,0 63,43 20,20' \
    -fill '#5C3A1A' -draw 'roundrectangle 4,4 59,39 16,16'
out="$card/bar_fill.png"
save -size 64x36 xc:none -fill '#4CBF56' -draw 'roundrectangle 0,0 63,35 17,17' \
    -fill 'rgba(255,255,255,0.35)' -draw 'roundrectangle 6,4 57,14 6,6'
out="$card/ribbon.png"
save -size 120x112 xc:none -fill '#D9730D' -draw 'roundrectangle 0,10 119,111 26,26' \
    -fill '#FF9F1C' -draw 'roundrectangle 0,0 119,100 26,26'
out="$card/icon_target.png"
save -size 96x96 xc:none -fill '#E63946' -draw 'circle 48,48 48,4' -fill white -draw 'circle 48,48 48,16' \
    -fill '#E63946' -draw 'circle 48,48 48,28' -fill white -draw 'circle 48,48 48,40'
out="$card/icon_sword.png"
save -size 96x96 xc:none -fill '#DDE6F0' -stroke '#4A2C12' -strokewidth 3 -draw 'polygon 80,6 90,16 40,66 30,56' \
    -fill '#FFC300' -draw 'polygon 22,50 46,74 40,80 16,56' -fill '#8A5A2B' -draw 'polygon 24,66 30,72 14,88 8,82'
out="$card/icon_clue.png"
save -size 96x96 xc:none -fill '#FFC300' -draw 'circle 48,40 48,8' -fill '#D9730D' \
    -draw 'roundrectangle 34,66 62,88 6,6' -fill '#FFF4DC' -draw 'circle 40,32 40,24'

# A scene map: a framed little landscape; "$2" draws the landmark on it.
map() {
    out="$card/$1.png"
    save -size 480x280 xc:none -fill '#8A5A2B' -draw 'roundrectangle 0,0 479,279 24,24' \
        \( -size 464x264 gradient:"$3" \) -geometry +8+8 -composite \
        -fill "$4" -draw 'ellipse 120,290 260,90 0,360' -draw 'ellipse 380,300 240,100 0,360' \
        -draw "$2"
}
map map_gate "fill #B5835A rectangle 150,90 330,230 fill #7A4E2C polygon 130,96 240,40 350,96 fill #3B2413 roundrectangle 212,150 268,230 26,26" '#7EC8F0-#BDE6FA' '#6DBB4C'
map map_market "fill #E63946 polygon 70,140 170,140 150,110 90,110 fill #FFC300 polygon 200,140 300,140 280,110 220,110 fill #3A86FF polygon 320,140 420,140 400,110 340,110 fill #B5835A rectangle 80,140 160,220 rectangle 210,140 290,220 rectangle 330,140 410,220" '#7EC8F0-#BDE6FA' '#C9A86A'
map map_tavern "fill #8A5A2B rectangle 140,110 340,230 fill #5C3A1A polygon 120,116 240,50 360,116 fill #FFC300 rectangle 170,140 210,180 rectangle 270,140 310,180 fill #3B2413 rectangle 222,170 258,230" '#F7A072-#FCD5A5' '#8FD16A'
map map_bamboo "fill #2E8B3A rectangle 80,30 100,250 rectangle 150,50 168,250 rectangle 300,20 320,250 rectangle 380,60 396,250 fill #4CBF56 ellipse 110,60 40,14 20,200 ellipse 330,50 44,14 160,340" '#BDE6FA-#E6F6EA' '#4CBF56'
map map_temple "fill #E63946 rectangle 170,120 310,230 fill #4A2C12 polygon 130,126 240,70 350,126 polygon 160,90 240,40 320,90 fill #FFC300 rectangle 225,150 255,230" '#7EC8F0-#BDE6FA' '#8FD16A'
map map_ferry "fill #3A86FF rectangle 8,170 471,271 fill #8A5A2B polygon 150,170 330,170 300,205 180,205 fill #FFF4DC polygon 240,80 240,165 300,165" '#7EC8F0-#DDF1FB' '#6DBB4C'
map map_wall "fill #9E9E9E rectangle 8,120 471,230 fill #7A7A7A rectangle 40,96 80,120 rectangle 140,96 180,120 rectangle 240,96 280,120 rectangle 340,96 380,120 rectangle 430,96 470,120" '#9FB8D8-#DCE6F2' '#6DBB4C'
map map_palace "fill #FFC300 rectangle 110,120 370,230 fill #E63946 polygon 90,126 240,56 390,126 fill #D9730D rectangle 140,150 170,230 rectangle 310,150 340,230 fill #8A5A2B rectangle 215,160 265,230" '#7EC8F0-#BDE6FA' '#8FD16A'
map map_fort "fill #8A6A4A rectangle 100,100 380,230 fill #6B4E33 rectangle 80,70 140,230 rectangle 340,70 400,230 fill #E63946 polygon 110,70 110,30 140,42 polygon 370,70 370,30 400,42" '#C7B7E8-#EDE4FA' '#6DBB4C'

# ---- prop choice ----
# Option card and the gold frame of the picked one (slice 36).
out="$choose/option_card.png"
save -size 112x112 xc:none -fill '#E9D3A0' -draw 'roundrectangle 0,0 111,111 28,28' \
    -fill '#FFFFFF' -draw 'roundrectangle 5,5 106,106 24,24'
out="$choose/select_frame.png"
save -size 112x112 xc:none -fill '#FFC300' -draw 'roundrectangle 0,0 111,111 28,28' \
    -fill none -draw 'roundrectangle 10,10 101,101 20,20' -fill 'rgba(255,195,0,0.16)' \
    -draw 'roundrectangle 10,10 101,101 20,20'
out="$choose/select_frame.png"
save -size 112x112 xc:none -fill none -stroke '#FFC300' -strokewidth 10 -draw 'roundrectangle 5,5 106,106 24,24' \
    -stroke none -fill 'rgba(255,195,0,0.14)' -draw 'roundrectangle 10,10 101,101 20,20'
# The prop's speech bubble, its tail pointing down at the icon, and the burst.
out="$choose/bubble.png"
save -size 560x200 xc:none -fill '#8A5A2B' -draw 'roundrectangle 0,0 559,168 40,40' -draw 'polygon 250,160 310,160 280,199' \
    -fill '#FFF4DC' -draw 'roundrectangle 6,6 553,162 34,34' -draw 'polygon 258,156 302,156 280,188'
out="$choose/burst.png"
save -size 256x256 xc:none -fill 'rgba(255,195,0,0.9)' \
    -draw 'polygon 128,0 150,90 236,40 172,116 256,128 172,142 236,216 150,166 128,256 106,166 20,216 84,142 0,128 84,116 20,40 106,90' \
    -fill 'rgba(255,244,220,0.95)' -draw 'circle 128,128 128,78'
# Prop icons: a coloured disc with the prop's sign, drawn on a 128 grid and shown at 200 pixels.
prop() {
    out="$choose/$1.png"
    save -size 200x200 xc:none -affine 1.5625,0,0,1.5625,0,0 -fill "$3" -draw 'circle 64,64 64,2' -fill "$2" -draw 'circle 64,60 64,6' \
        -fill 'rgba(255,255,255,0.25)' -draw 'ellipse 48,34 26,14 0,360' -draw "$4"
}
prop prop_speed '#3A86FF' '#2459B8' "fill white polygon 70,20 36,70 60,70 52,108 92,52 66,52 80,20"
prop prop_slow '#7FA7C9' '#4E7091' "fill white ellipse 58,74 30,22 0,360 circle 92,70 92,60 fill #4E7091 ellipse 58,72 18,12 0,360"
prop prop_buff '#4CBF56' '#2E8B3A' "fill white polygon 64,18 98,60 76,60 76,104 52,104 52,60 30,60"
prop prop_debuff '#E63946' '#A81F2B' "fill white polygon 64,104 98,62 76,62 76,18 52,18 52,62 30,62"
prop prop_bighead '#FF9F1C' '#D9730D' "fill #F2C39A circle 64,56 64,18 fill #4A2C12 circle 52,52 52,46 circle 76,52 76,46 fill #F2C39A rectangle 56,90 72,110"
prop prop_lantern '#E63946' '#A81F2B' "fill #FFC300 ellipse 64,64 30,36 0,360 fill #4A2C12 rectangle 54,20 74,30 rectangle 54,98 74,106 fill #FFF4DC ellipse 64,64 12,24 0,360"
prop prop_mark '#FFC300' '#D99A00' "fill #E63946 circle 64,60 64,22 fill white circle 64,60 64,34 fill #E63946 circle 64,60 64,46"
prop prop_mask '#6A4C93' '#45305F' "fill white ellipse 64,62 38,24 0,360 fill #6A4C93 ellipse 48,58 10,7 0,360 ellipse 80,58 10,7 0,360"
prop prop_quiver '#8A5A2B' '#5C3A1A' "fill #E9D3A0 roundrectangle 46,40 82,108 10,10 stroke white stroke-width 5 line 54,40 46,16 line 64,40 64,14 line 74,40 82,16"
prop prop_steady '#2EC4B6' '#1B8A80' "fill none stroke white stroke-width 7 circle 64,60 64,28 line 64,14 64,36 line 64,84 64,106 line 18,60 40,60 line 88,60 110,60"
