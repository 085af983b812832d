#!/usr/bin/env bash
# make bench: the window and DOSBox figures need an X server, so the suite runs under a private
# Xvfb; -noreset keeps it from resetting between two DOSBox runs, which a DOSBox started right
# after would fail to open.
set -euo pipefail
build=$1
if command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$build/cubes_bench"
fi
echo "make bench: xvfb-run is missing, so the window figures are left out" >&2
exec env -u DISPLAY -u WAYLAND_DISPLAY "$build/cubes_bench"
