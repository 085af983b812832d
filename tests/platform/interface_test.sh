#!/usr/bin/env bash
# The drawing core reaches the PC through the interface alone: every file of geometry/, raster/,
# display/ and programs/ includes only the core's own headers, platform/pc.h, platform/mode13h.h
# and the C++ standard library's headers that every machine has (the DOS machine's small C
# library among them); and platform/ holds nothing at its root but that interface.
# Usage: interface_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
standard='algorithm|array|cerrno|climits|cmath|cstddef|cstdint|cstdio|cstdlib|cstring|initializer_list|limits'
status=0
while IFS= read -r line; do
  file=${line%%:*}
  header=$(sed -E 's/^[^:]*:[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*//' <<<"$line")
  case "$header" in
    '"geometry/'*'"' | '"raster/'*'"' | '"display/'*'"' | '"programs/'*'"') ;;
    '"platform/pc.h"' | '"platform/mode13h.h"') ;;
    *)
      if ! grep -Eq "^<($standard)>$" <<<"$header"; then
        echo "$file includes $header: the core reaches the PC through platform/pc.h alone" >&2
        status=1
      fi
      ;;
  esac
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' geometry raster display programs \
  --include='*.cpp' --include='*.h')
for entry in platform/*; do
  case "$entry" in
    platform/pc.h | platform/mode13h.h) ;;
    *) [ -d "$entry" ] || { echo "$entry: platform/ holds the interface alone at its root" >&2; status=1; } ;;
  esac
done
exit "$status"
