#!/usr/bin/env bash
# make bench: the window and DOSBox figures need an X server, so the suite runs under a private
# Xvfb; -noreset keeps it from resetting between two DOSBox runs, which a DOSBox started right
# after would fail to open. The table goes to standard output and to docs/benchmarks.md; the
# status is the benchmark's own (1 when a figure missed its target). A second argument, the
# web site's folder, adds the web pages' figures.
set -uo pipefail
build=$1
table=$(dirname "$0")/../docs/benchmarks.md
if command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$build/cubes_bench" | tee "$table.new"
else
  echo "make bench: xvfb-run is missing, so the window figures are left out" >&2
  env -u DISPLAY -u WAYLAND_DISPLAY "$build/cubes_bench" | tee "$table.new"
fi
status=${PIPESTATUS[0]}
# The web pages, when a site is given, in the same table file under a heading of their own.
if [ -n "${2:-}" ]; then
  { printf '\n## The web pages\n'; node "$(dirname "$0")/web.mjs" "$2"; } | tee -a "$table.new"
  [ "${PIPESTATUS[0]}" = 0 ] || status=1
fi
# A run that did not get to its table leaves the last one in place.
if grep -q '^| figure' "$table.new"; then mv "$table.new" "$table"; else rm -f "$table.new"; fi
exit "$status"
