#!/usr/bin/env bash
# make pictures: one full turn of each program as an animated GIF, and its frame 30 as a PNG,
# recorded headless and unpaced into docs/; then docs/how-a-frame-is-made.md and its pictures,
# frame 30 followed through the pipeline by the programs' own code, and the same page for the
# web site (docs/how-a-frame-is-made.html, which the web build puts on the site).
set -euo pipefail
build=$1
mkdir -p docs
for program in wirecube facecube cullcube; do
  record() {
    CUBES_DISPLAY=none CUBES_REFRESH=0 CUBES_FRAMES=$1 CUBES_RECORD=$2 "$build/$program" </dev/null
  }
  record 360 "docs/$program.gif"
  # The last of 31 frames is frame 30.
  record 31 "docs/$program-30.png"
  echo "docs/$program.gif ($(wc -c <"docs/$program.gif") bytes), docs/$program-30.png"
done
# Pictures of a previous page that this one no longer has must not stay behind.
rm -rf docs/how-a-frame-is-made
"$build/frame_walkthrough" tools/walkthrough/how-a-frame-is-made.md.in docs
echo "docs/how-a-frame-is-made.md, docs/how-a-frame-is-made.html, docs/how-a-frame-is-made/ ($(ls docs/how-a-frame-is-made | wc -l) pictures)"
