#!/usr/bin/env bash
# make run: shows the program on the best display there is. With neither a display server nor
# a terminal, nobody could press the key that ends it, so it records one full turn instead.
set -euo pipefail
build=$1
programme=$2
if [ -n "${CUBES_DISPLAY:-}" ] || [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ -t 1 ]; then
  exec "$build/$programme"
fi
sortie="$build/$programme.${CUBES_RUN_FORMAT:-gif}"
CUBES_DISPLAY=none CUBES_FRAMES=360 CUBES_REFRESH=0 CUBES_RECORD="$sortie" "$build/$programme" </dev/null
echo "No display server and no terminal: recorded one full turn of $programme to $sortie"
