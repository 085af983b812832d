#!/usr/bin/env bash
# make run-dos: runs one of the DOS executables in DOSBox; a key ends it and DOSBox with it.
set -euo pipefail
build=$1
program=$2
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "make run-dos: DOSBox needs a display server (DISPLAY or WAYLAND_DISPLAY)" >&2
  exit 1
fi
here=$(cd "$(dirname "$0")" && pwd)
exec dosbox -conf "$here/dosbox.conf" -c "mount c \"$(cd "$build" && pwd)\"" -c "c:" \
  -c "${program^^}" -c "exit"
