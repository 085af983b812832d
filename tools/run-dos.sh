#!/usr/bin/env bash
# make run-dos: runs one of the DOS executables in DOSBox, with the build's folder as drive C:.
# When the program ends, DOSBox stays at the prompt, in the text mode the program gave back, with
# all three programs there to run; EXIT (or closing the window) leaves it.
set -euo pipefail
build=$1
program=$2
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "make run-dos: DOSBox needs a display server (DISPLAY or WAYLAND_DISPLAY)" >&2
  exit 1
fi
here=$(cd "$(dirname "$0")" && pwd)
drive=$(cd "$build" && pwd)
echo "make run-dos: ${program^^} in DOSBox, $drive as C:; type EXIT at the DOS prompt to close it"
# DOSBox's own banner and the sound system's complaints are not about the program: they are kept
# in a log, shown only if DOSBox itself fails.
log=$(mktemp "${TMPDIR:-/tmp}/run-dos.XXXXXX")
trap 'rm -f "$log"' EXIT
status=0
SDL_AUDIODRIVER=dummy dosbox -conf "$here/dosbox.conf" -c "mount c \"$drive\"" -c "c:" \
  -c "${program^^}" >"$log" 2>&1 || status=$?
if [ "$status" != 0 ]; then
  echo "make run-dos: DOSBox ended with status $status:" >&2
  tail -n 20 "$log" >&2
  exit "$status"
fi
