#!/bin/sh
# Draws the "Levels" atlas (content/sprites/uiproject/Levels): the level props (targets, walls, glass, rope,
# rock, knife, curtain, lantern, cart, ground) and the nine in-game backdrops named by the scene-map rows, in
# the palette of content/sprites/uiproject/README.md and the flat style of the characters: solid fills, one
# dark outline. The PNGs are kept in the content; run this again only to change them. Sizes are at 100
# pixels per unit, the backdrops at 50 (atlas.json).
set -eu
out="$(dirname "$0")/../../content/sprites/uiproject/Levels"
mkdir -p "$out"

outline="#3b2a20"
straw="#e3c26a"
wood="#c98a4b"
wood_dark="#7a4a1e"
stone="#9aa0a8"
stone_dark="#7b818a"
red="#f24b3d"
cream="#fff6e0"
gold="#ffd23f"
grass="#7ccf4f"
grass_dark="#4f9e34"
sky_top="#8fd8ff"
sky_low="#d8f3ff"

# png NAME W H DRAW...: a transparent canvas, outline-stroked shapes.
png() {
  name=$1 w=$2 h=$3
  shift 3
  convert -size "${w}x${h}" xc:none -stroke "$outline" -strokewidth 3 "$@" \
    -strip -define png:exclude-chunks=date,time "PNG32:$out/$name.png"
}

# A straw practice dummy with a painted target on its chest (0.9 x 1.6 units).
png target_dummy 90 160 \
  -fill "$wood_dark" -draw "roundrectangle 40,100 50,158 3,3" \
  -fill "$straw" -draw "roundrectangle 8,46 82,112 16,16" -draw "circle 45,26 45,4" \
  -fill "$cream" -draw "circle 45,78 45,52" -fill "$red" -draw "circle 45,78 45,62" \
  -fill "$cream" -stroke none -draw "circle 45,78 45,72" \
  -stroke "$wood_dark" -strokewidth 2 -draw "line 14,60 76,60" -draw "line 14,98 76,98"
# A round target board on legs (0.9 x 0.9).
png target_board 90 90 \
  -fill "$cream" -draw "circle 45,45 45,3" -fill "$red" -draw "circle 45,45 45,15" \
  -fill "$cream" -draw "circle 45,45 45,29" -fill "$red" -stroke none -draw "circle 45,45 45,38"
# A stone wall block (2 x 1.2) with a few joints.
png wall_stone 200 120 \
  -fill "$stone" -draw "roundrectangle 2,2 197,117 6,6" \
  -stroke "$stone_dark" -strokewidth 3 -draw "line 4,40 196,40" -draw "line 4,80 196,80" \
  -draw "line 60,4 60,40" -draw "line 140,4 140,40" -draw "line 100,40 100,80" -draw "line 30,80 30,116" \
  -draw "line 170,80 170,116"
# A wooden fence panel (2 x 1.2).
png wall_wood 200 120 \
  -fill "$wood" -draw "roundrectangle 2,8 48,117 4,4" -draw "roundrectangle 52,4 98,117 4,4" \
  -draw "roundrectangle 102,8 148,117 4,4" -draw "roundrectangle 152,4 197,117 4,4" \
  -fill "$wood_dark" -draw "rectangle 2,34 197,46" -draw "rectangle 2,84 197,96"
# A window pane (1.4 x 1.8): a wooden frame and see-through glass with a glint.
png glass_pane 140 180 \
  -fill "#bfe6fa70" -draw "rectangle 6,6 133,173" \
  -fill none -stroke "$wood_dark" -strokewidth 8 -draw "rectangle 5,5 134,174" \
  -stroke "#ffffffb0" -strokewidth 6 -draw "line 30,40 60,14" -draw "line 34,76 94,20"
# A hanging rope (0.12 x 2).
png rope 12 200 -fill "#c9a04a" -strokewidth 2 -draw "roundrectangle 2,0 9,199 3,3" \
  -stroke "#8a6a2a" -draw "line 3,20 9,30" -draw "line 3,60 9,70" -draw "line 3,100 9,110" \
  -draw "line 3,140 9,150" -draw "line 3,180 9,190"
# A wooden beam the rope hangs from (2.4 x 0.3).
png beam 240 30 -fill "$wood_dark" -draw "roundrectangle 2,2 237,27 6,6"
# A boulder (0.9 x 0.8).
png rock 90 80 -fill "#8a8f98" -draw "ellipse 45,42 42,36 0,360" \
  -fill "#a9aeb6" -stroke none -draw "ellipse 34,30 14,9 0,360"
# A thrown knife pointing right (0.6 x 0.16).
png knife 60 16 -fill "#c0c6cf" -draw "polygon 22,2 58,8 22,14" -fill "$wood_dark" \
  -draw "roundrectangle 2,4 24,12 3,3"
# A red curtain (2.2 x 2.2) on its rail.
png curtain 220 220 -fill "#b03a48" -draw "roundrectangle 4,14 216,216 10,10" \
  -stroke "#8a2a36" -strokewidth 4 -draw "line 50,20 50,212" -draw "line 110,20 110,212" \
  -draw "line 170,20 170,212" -stroke "$outline" -fill "$wood_dark" -draw "roundrectangle 0,2 219,16 6,6"
# A paper lantern (0.5 x 0.7).
png lantern 50 70 -fill "$gold" -draw "ellipse 25,38 22,28 0,360" \
  -fill "$red" -draw "rectangle 14,2 36,12" -draw "rectangle 14,64 36,68"
# A hand cart the moving target rides on (1.4 x 0.7).
png cart 140 70 -fill "$wood" -draw "roundrectangle 4,4 136,40 6,6" \
  -fill "$wood_dark" -draw "circle 34,50 34,30" -draw "circle 106,50 106,30" \
  -fill "$stone" -draw "circle 34,50 34,44" -draw "circle 106,50 106,44"
# A strip of ground (13 x 0.6) for the floor collider.
png ground 650 30 -fill "$grass" -stroke none -draw "rectangle 0,0 649,29" \
  -fill "$grass_dark" -draw "rectangle 0,22 649,29"

# Backdrops (13 x 24 units at 50 px per unit): a sky, the place's landmark and the ground band. Drawn at
# 650 x 1200; the play area is the middle, ground at world y -3 (pixel 750).
backdrop() {
  name=$1
  shift
  convert -size 650x1200 "gradient:$sky_top-$sky_low" -stroke "$outline" -strokewidth 3 "$@" \
    -stroke none -fill "$grass" -draw "rectangle 0,750 649,1199" -fill "$grass_dark" \
    -draw "rectangle 0,750 649,762" -fill "#8a6a3a" -draw "rectangle 0,900 649,1199" \
    -strip -define png:exclude-chunks=date,time "PNG32:$out/$name.png"
}
backdrop map_gate -fill white -stroke none -draw "ellipse 120,200 70,26 0,360" -draw "ellipse 480,260 60,22 0,360" \
  -stroke "$outline" -fill "$stone" -draw "rectangle 110,400 540,750" -fill "#5a4632" \
  -draw "roundrectangle 250,520 400,750 70,70" -fill "$red" -draw "polygon 80,400 325,300 570,400"
backdrop map_market -fill white -stroke none -draw "ellipse 500,180 70,26 0,360" \
  -stroke "$outline" -fill "$red" -draw "polygon 40,560 170,500 300,560" -fill "$cream" \
  -draw "rectangle 60,560 280,750" -fill "#3a86ff" -draw "polygon 340,540 470,480 600,540" \
  -fill "$cream" -draw "rectangle 360,540 580,750" -fill "$wood" -draw "rectangle 60,660 280,690" \
  -draw "rectangle 360,650 580,680"
backdrop map_tavern -fill white -stroke none -draw "ellipse 140,170 60,22 0,360" \
  -stroke "$outline" -fill "$wood" -draw "rectangle 90,430 560,750" -fill "$wood_dark" \
  -draw "polygon 60,430 325,290 590,430" -fill "$gold" -draw "rectangle 150,520 230,600" \
  -draw "rectangle 420,520 500,600" -fill "#5a4632" -draw "rectangle 280,580 370,750"
backdrop map_bamboo -stroke "$outline" -fill "#7cc36a" -draw "rectangle 40,150 70,750" \
  -draw "rectangle 150,220 178,750" -draw "rectangle 300,120 330,750" -draw "rectangle 460,200 488,750" \
  -draw "rectangle 570,160 598,750" -fill "$grass_dark" -draw "ellipse 90,300 50,14 20,200" \
  -draw "ellipse 350,260 50,14 160,340" -draw "ellipse 520,340 50,14 20,200"
backdrop map_temple -fill white -stroke none -draw "ellipse 520,200 70,26 0,360" \
  -stroke "$outline" -fill "$cream" -draw "rectangle 150,480 500,750" -fill "$red" \
  -draw "polygon 90,480 325,380 560,480" -draw "polygon 150,380 325,300 500,380" -fill "$wood_dark" \
  -draw "rectangle 190,480 215,750" -draw "rectangle 435,480 460,750" -fill "$gold" -draw "circle 325,430 325,412"
backdrop map_ferry -fill white -stroke none -draw "ellipse 150,220 70,26 0,360" \
  -stroke "$outline" -fill "#3a86ff" -draw "rectangle 0,620 649,750" -fill "$wood" \
  -draw "polygon 200,640 460,640 420,690 240,690" -fill "$cream" -draw "polygon 330,470 330,630 430,630"
backdrop map_wall -stroke "$outline" -fill "$stone" -draw "rectangle 0,420 649,750" \
  -fill "$stone_dark" -draw "rectangle 0,380 60,420" -draw "rectangle 110,380 170,420" \
  -draw "rectangle 220,380 280,420" -draw "rectangle 330,380 390,420" -draw "rectangle 440,380 500,420" \
  -draw "rectangle 550,380 610,420" -stroke "$stone_dark" -draw "line 0,520 649,520" -draw "line 0,620 649,620"
backdrop map_palace -fill white -stroke none -draw "ellipse 110,180 60,22 0,360" \
  -stroke "$outline" -fill "$red" -draw "rectangle 100,450 550,750" -fill "$gold" \
  -draw "polygon 50,450 325,330 600,450" -fill "$cream" -draw "rectangle 150,520 210,600" \
  -draw "rectangle 440,520 500,600" -fill "#5a4632" -draw "roundrectangle 270,560 380,750 50,50"
backdrop map_fort -stroke "$outline" -fill "$wood_dark" -draw "rectangle 60,380 180,750" \
  -draw "rectangle 470,380 590,750" -fill "$wood" -draw "rectangle 180,470 470,750" \
  -fill "$red" -draw "polygon 40,380 120,300 200,380" -draw "polygon 450,380 530,300 610,380" \
  -fill "#5a4632" -draw "rectangle 270,600 380,750"
# A wooden post a target stands on (0.16 x 2.6).
png post 16 260 -fill "$wood_dark" -strokewidth 2 -draw "roundrectangle 2,0 13,259 3,3"
