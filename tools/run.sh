#!/usr/bin/env bash
# make run: shows the program on the best display there is. With neither a display server nor
# a terminal, nobody could press the key that ends it, so it records one full turn instead.
set -euo pipefail
build=$1
program=$2
if [ -n "${CUBES_DISPLAY:-}" ] || [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ -t 1 ]; then
  exec "$build/$program"
fi
output="$build/$program.${CUBES_RUN_FORMAT:-gif}"
CUBES_DISPLAY=none CUBES_FRAMES=360 CUBES_REFRESH=0 CUBES_RECORD="$output" "$build/$program" </dev/null
echo "No display server and no terminal: recorded one full turn of $program to $output"
