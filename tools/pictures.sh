#!/usr/bin/env bash
# make pictures: one full turn of each program as an animated GIF, and its frame 30 as a PNG,
# recorded headless and unpaced into docs/.
set -euo pipefail
build=$1
mkdir -p docs
for programme in wirecube facecube cullcube; do
  enregistre() {
    CUBES_DISPLAY=none CUBES_REFRESH=0 CUBES_FRAMES=$1 CUBES_RECORD=$2 "$build/$programme" </dev/null
  }
  enregistre 360 "docs/$programme.gif"
  # The last of 31 frames is frame 30.
  enregistre 31 "docs/$programme-30.png"
  echo "docs/$programme.gif ($(wc -c <"docs/$programme.gif") bytes), docs/$programme-30.png"
done
