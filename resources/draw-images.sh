#!/bin/sh
# Draws the interface images (32 x 32 RGBA) with ImageMagick. Each is drawn
# at 128 x 128 and scaled down, which smooths its edges. Run from anywhere:
# the PNG files land beside this script and are kept in the repository.
set -e
cd "$(dirname "$0")"

draw() {
    out=$1
    shift
    convert -size 128x128 xc:none "$@" -resize 32x32 -strip -define png:exclude-chunks=date,time "PNG32:$out"
}

camera() {
    colour=$1
    draw "$2" -fill "$colour" -stroke none \
        -draw "roundrectangle 10,38 82,94 10,10" \
        -draw "polygon 84,56 118,38 118,94 84,76" \
        -fill none -stroke black -strokewidth 4 -draw "roundrectangle 10,38 82,94 10,10"
}

arrow() {
    draw "$2" -fill black -draw "roundrectangle 4,4 124,124 16,16" \
        -fill white -draw "$1"
}

lock() {
    colour=$1
    out=$2
    shackle=$3
    shift 3
    draw "$out" -fill none -stroke "$colour" -strokewidth 12 -draw "$shackle" "$@" \
        -stroke none -fill "$colour" -draw "roundrectangle 22,58 106,120 10,10" \
        -fill white -draw "circle 64,82 64,92" -draw "rectangle 60,86 68,106"
}

scissors() {
    colour=$1
    out=$2
    shift 2
    draw "$out" -fill none -stroke "$colour" -strokewidth 10 \
        -draw "circle 38,94 38,112" -draw "circle 90,94 90,112" \
        -draw "line 46,78 92,8" -draw "line 82,78 36,8" "$@"
}

link() {
    colour=$1
    draw "$2" -fill none -stroke "$colour" -strokewidth 12 \
        -draw "roundrectangle 10,42 76,86 22,22" -draw "roundrectangle 52,42 118,86 22,22"
}

camera "#3cc85a" image-136.png
camera "#ffffff" image-138.png
camera "#8c8c8c" image-137.png
arrow "polygon 64,20 108,76 80,76 80,108 48,108 48,76 20,76" image-133.png
arrow "polygon 64,108 108,52 80,52 80,20 48,20 48,52 20,52" image-134.png

# Two arrows chasing each other round a ring cut open at both sides.
draw image-141.png \( -size 128x128 xc:none -fill none -stroke "#3c8cdc" -strokewidth 12 -draw "circle 64,64 64,108" \
    \( -size 128x128 xc:none -fill black -draw "polygon 64,64 128,36 128,92" -draw "polygon 64,64 0,36 0,92" \) \
    -compose dst-out -composite \) -compose over -composite \
    -fill "#3c8cdc" -draw "polygon 92,40 124,40 108,64" -draw "polygon 4,88 36,88 20,64"

# A loudspeaker with two sound waves: rings cut to a wedge.
draw image-142.png -fill "#505050" -draw "polygon 12,48 36,48 68,18 68,110 36,80 12,80" \
    \( -size 128x128 xc:none -fill none -stroke "#505050" -strokewidth 8 \
    -draw "circle 76,64 76,90" -draw "circle 76,64 76,112" \
    \( -size 128x128 xc:none -fill black -draw "polygon 76,64 128,-26 -10,-26 -10,154 128,154" \) \
    -compose dst-out -composite \) -compose over -composite

draw image-149.png -fill none -stroke "#404040" -strokewidth 10 -draw "circle 52,52 52,88" \
    -strokewidth 16 -draw "line 80,80 116,116" \
    -strokewidth 8 -draw "line 34,52 70,52" -draw "line 52,34 52,70"

lock "#d0a020" image-144.png "arc 34,14 94,94 180,360"
lock "#8c8c8c" image-145.png "arc 34,2 94,74 180,360" -draw "line 94,38 94,60"

# The dotted cutting line runs across below the blades.
scissors "#404040" image-147.png -stroke none -fill "#404040" \
    -draw "rectangle 4,62 14,66" -draw "rectangle 22,62 32,66" -draw "rectangle 96,62 106,66" \
    -draw "rectangle 114,62 124,66"
scissors "#8c8c8c" image-148.png

link "#3c78c8" image-152.png
link "#8c8c8c" image-153.png

# A strip of film with perforations along both edges and two frames.
draw image-150.png -fill "#303030" -draw "rectangle 18,4 110,124" \
    -fill "#a0c8f0" -draw "rectangle 38,16 90,60" -draw "rectangle 38,68 90,112" \
    -fill white \
    -draw "rectangle 24,12 32,22" -draw "rectangle 24,36 32,46" -draw "rectangle 24,60 32,70" \
    -draw "rectangle 24,84 32,94" -draw "rectangle 24,106 32,116" \
    -draw "rectangle 96,12 104,22" -draw "rectangle 96,36 104,46" -draw "rectangle 96,60 104,70" \
    -draw "rectangle 96,84 104,94" -draw "rectangle 96,106 104,116"

# A framed landscape: sky, sun and two hills.
draw image-151.png -fill "#a0d0f8" -stroke "#404040" -strokewidth 6 -draw "rectangle 8,16 120,112" \
    -stroke none -fill "#f8c830" -draw "circle 90,40 90,52" \
    -fill "#40a040" -draw "polygon 11,109 46,54 82,109" -draw "polygon 50,109 84,70 117,109"

# A toothed wheel: eight teeth round a ring with a hole.
draw image-154.png -fill "#606060" \
    -draw "rectangle 54,4 74,124" -draw "rectangle 4,54 124,74" \
    -draw "polygon 19,33 33,19 109,95 95,109" -draw "polygon 95,19 109,33 33,109 19,95" \
    -draw "circle 64,64 64,104" \
    \( -size 128x128 xc:none -fill black -draw "circle 64,64 64,82" \) -compose dst-out -composite

# Four-pointed stars of three sizes.
draw image-155.png -fill "#f0b820" \
    -draw "polygon 48,8 58,42 92,52 58,62 48,96 38,62 4,52 38,42" \
    -draw "polygon 96,60 102,80 122,86 102,92 96,112 90,92 70,86 90,80" \
    -draw "polygon 100,8 104,20 116,24 104,28 100,40 96,28 84,24 96,20"

draw image-156.png -fill "#303030" -draw "rectangle 16,12 112,32" -draw "rectangle 52,12 76,116" \
    -draw "rectangle 40,104 88,116"

# A dropper: bulb, collar and glass tube, tip down-left, with a drop of colour.
draw image-157.png -fill none -stroke "#404040" -strokewidth 14 -draw "line 30,98 78,50" \
    -stroke none -fill "#404040" -draw "polygon 64,52 76,40 88,52 76,64" \
    -fill "#505050" -draw "circle 96,32 96,52" \
    -fill "#e03030" -draw "circle 18,112 18,122"

draw image-159.png -fill white -stroke "#404040" -strokewidth 8 -draw "circle 64,64 64,116" \
    -strokewidth 8 -draw "line 64,64 64,28" -draw "line 64,64 90,76"

# Additive red, green and blue discs.
draw image-160.png \
    \( -size 128x128 xc:none -fill "#ff0000" -draw "circle 64,44 64,82" \) \
    \( -size 128x128 xc:none -fill "#00ff00" -draw "circle 44,80 44,118" \) \
    \( -size 128x128 xc:none -fill "#0000ff" -draw "circle 84,80 84,118" \) \
    -background none -compose plus -layers flatten
