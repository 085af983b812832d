#!/usr/bin/env bash
# make bench: the window and DOSBox figures need an X server, so the suite runs under a private
# Xvfb; -noreset keeps it from resetting between two DOSBox runs, which a DOSBox started right
# after would fail to open. The table goes to standard output and to docs/benchmarks.md. A second
# argument, the web site's folder, adds the web pages' figures.
# The table it replaces is read first: each Linux figure that got worse since, by more than the
# spread of its rounds, is listed under the table (bench/regressions.awk), and said at the end.
# The status: 0 when every figure was measured, the missed targets listed last; 1 when a figure
# could not be measured, or, with BENCH_STRICT=1, when a target was missed. A figure worse than
# before does not change it: a busy machine can make one so.
# Usage: bench/run.sh BENCH_BUILD [WEB_SITE]
set -uo pipefail
build=$1
site=${2:-}
# BENCH_TABLE: where the table goes instead (the tests of this script use it).
table=${BENCH_TABLE:-$(dirname "$0")/../docs/benchmarks.md}
case "${BENCH_STRICT:-0}" in
  0 | 1) ;;
  *) echo "make bench: BENCH_STRICT is 0 or 1, not '$BENCH_STRICT'" >&2; exit 2 ;;
esac
if [ ! -x "$build/cubes_bench" ]; then
  echo "make bench: $build/cubes_bench is not built (cmake --build --preset bench)" >&2
  exit 1
fi
missed=$(mktemp)
worse=$(mktemp)
trap 'rm -f "$missed" "$worse" "$table.new"' EXIT

unmeasured=0
# A status of 3 is a missed target, which is listed below; any other failure is a figure lost.
judge() {
  case "$1" in
    0 | 3) ;;
    *) unmeasured=1 ;;
  esac
}

if command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
    "$build/cubes_bench" --missed "$missed" | tee "$table.new"
else
  echo "make bench: xvfb-run is missing, so the window figures are left out" >&2
  env -u DISPLAY -u WAYLAND_DISPLAY "$build/cubes_bench" --missed "$missed" | tee "$table.new"
fi
judge "${PIPESTATUS[0]}"
# The web pages, when a site is given, in the same table file under a heading of their own.
if [ -n "$site" ]; then
  { printf '\n## The web pages\n'; node "$(dirname "$0")/web.mjs" "$site" "$missed"; } | tee -a "$table.new"
  judge "${PIPESTATUS[0]}"
fi

# The figures worse than in the table this one replaces, which says when it was measured.
if [ -f "$table" ] && grep -q '^| figure' "$table.new"; then
  awk -f "$(dirname "$0")/regressions.awk" "$table" "$table.new" >"$worse"
  if [ -s "$worse" ]; then
    measured=$(sed -n 's/^Measured \([^ ]*\) .*/ of \1/p' "$table" | head -n 1)
    {
      printf '\n## Worse than the previous table%s\n\n' "$measured"
      cat "$worse"
    } | tee -a "$table.new"
  fi
fi

# The misses, last, in the table file too.
if [ -s "$missed" ]; then
  {
    printf '\n## Missed targets\n\n'
    sed 's/^/- /' "$missed"
  } | tee -a "$table.new"
fi
# A run that did not get to its table leaves the last one in place.
if grep -q '^| figure' "$table.new"; then mv "$table.new" "$table"; fi

count=$(wc -l <"$missed")
worse_count=$(wc -l <"$worse")
also=""
[ "$worse_count" -gt 0 ] && also="; $worse_count figure(s) worse than the previous table, listed above"
if [ "$unmeasured" = 1 ]; then
  echo "make bench: some figures were not measured (see above)" >&2
  exit 1
fi
if [ "$count" -gt 0 ] && [ "${BENCH_STRICT:-0}" = 1 ]; then
  echo "make bench: $count missed target(s), and BENCH_STRICT=1" >&2
  exit 1
fi
if [ "$count" -gt 0 ]; then
  echo "make bench: every figure measured; $count missed target(s), listed above (BENCH_STRICT=1 makes a miss fail)$also" >&2
else
  echo "make bench: every figure measured, every target met$also" >&2
fi
exit 0
