#!/usr/bin/env bash
# Holds a raw recording to the golden frames: tools/golden-check.sh <program> <file.raw>
# Frame k of the recording (64000 bytes each) must have the digest of angle k mod 360 in
# tests/golden/<program>.sha256. Any machine's build can be checked this way: record it headless
# (CUBES_DISPLAY=none CUBES_FRAMES=360 CUBES_REFRESH=0 CUBES_RECORD=turn.raw) and pass the file.
# Exit status 0 when every frame matches, 1 when one differs, 2 when the call is wrong.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 wirecube|facecube|cullcube file.raw" >&2
  exit 2
fi
program=$1 raw=$2
golden="$(dirname "$0")/../tests/golden/$program.sha256"
if [ ! -f "$golden" ]; then
  echo "golden-check: no golden digests for '$program' ($golden)" >&2
  exit 2
fi
if [ ! -r "$raw" ]; then
  echo "golden-check: cannot read $raw" >&2
  exit 2
fi
size=$(stat -c %s "$raw")
if [ "$size" -eq 0 ] || [ $((size % 64000)) -ne 0 ]; then
  echo "golden-check: $raw: $size bytes, not a whole number of 64000-byte frames" >&2
  exit 1
fi
frames=$((size / 64000))

mapfile -t expected < <(grep -v '^#' "$golden")
if [ "${#expected[@]}" -ne 360 ]; then
  echo "golden-check: $golden holds ${#expected[@]} digests, not 360" >&2
  exit 2
fi
mapfile -t actual < <(split -b 64000 -a 6 -d --filter='sha256sum' "$raw" /dev/null | cut -d' ' -f1)

wrong=0 listed=""
for ((k = 0; k < frames; k++)); do
  if [ "${actual[k]}" != "${expected[k % 360]}" ]; then
    [ "$wrong" -lt 8 ] && listed+=" $k"
    wrong=$((wrong + 1))
  fi
done
if [ "$wrong" -ne 0 ]; then
  [ "$wrong" -gt 8 ] && listed+=" ..."
  echo "golden-check: $program: $wrong of $frames frames differ from the golden ones: frame$listed" >&2
  exit 1
fi
echo "golden-check: $program: all $frames frames golden"
