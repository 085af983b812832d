#!/usr/bin/env bash
# make run: shows the program on the best display there is. With neither a display server nor
# a terminal that can show it, nobody could see it or would know when to press the key that ends
# it, so it records one full turn instead.
set -euo pipefail
build=$1
program=$2
# A terminal that takes no cursor or colour controls (TERM=dumb, or one nothing names) cannot.
terminal_shows() {
  [ -t 1 ] || return 1
  case "${TERM:-}" in "" | dumb | unknown) return 1 ;; esac
}
if [ -n "${CUBES_DISPLAY:-}" ] || [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || terminal_shows; then
  exec "$build/$program"
fi
output="$build/$program.${CUBES_RUN_FORMAT:-gif}"
CUBES_DISPLAY=none CUBES_FRAMES=360 CUBES_REFRESH=0 CUBES_RECORD="$output" "$build/$program" </dev/null
echo "No display server and no terminal that can show it: recorded one full turn of $program to $output"
