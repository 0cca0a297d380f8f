#!/bin/sh
# Remakes docs/scene-viewer.png: six pictures of scenetool render, three by two,
# of the show's truck scene and of real-world files of the shared corpus.
# Usage: scripts/scene-viewer-sheet.sh [BUILD_DIR] [CORPUS_DIR]
set -eu
build=${1:-build}
corpus=${2:-../shared/corpus/3ds}
tool="$build/bin/scenetool"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
size=160x120
render() { "$tool" render "$@" --size $size --square-pixels -q 2>/dev/null; }
render "$build/bin/1.3ds" --camera Camera01 --frame 30 -o "$out/1.png"
render "$build/bin/1.3ds" --camera Camera01 --frame 80 -o "$out/2.png"
render "$corpus/l3dsviewer_CafeGirl2.3ds" --camera auto -o "$out/3.png"
render "$corpus/blitz3d_skull.3ds" -o "$out/4.png"
render "$corpus/jeep1.3ds" --camera auto -o "$out/5.png"
render "$corpus/blitz3d_house.3ds" -o "$out/6.png"
# Four pixels of the background between and around the pictures.
ffmpeg -v error -y -i "$out/1.png" -i "$out/2.png" -i "$out/3.png" -i "$out/4.png" \
    -i "$out/5.png" -i "$out/6.png" -filter_complex \
    "[0]pad=164:124:4:4:0x282C38[a];[1]pad=164:124:4:4:0x282C38[b];[2]pad=164:124:4:4:0x282C38[c];\
[3]pad=164:124:4:4:0x282C38[d];[4]pad=164:124:4:4:0x282C38[e];[5]pad=164:124:4:4:0x282C38[f];\
[a][b][c][d][e][f]xstack=inputs=6:layout=0_0|w0_0|w0+w1_0|0_h0|w0_h0|w0+w1_h0,\
pad=496:252:0:0:0x282C38,format=rgb24" \
    -frames:v 1 docs/scene-viewer.png
echo "docs/scene-viewer.png remade"
