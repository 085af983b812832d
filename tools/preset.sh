#!/usr/bin/env bash
# Configures a tree from its preset of CMakePresets.json, saying nothing unless that fails, and
# builds it: the make targets, the tests' fixtures and CI all build through here.
# Usage: tools/preset.sh CONFIGURE_PRESET [BUILD_PRESET [options of cmake --build...]]
set -euo pipefail
cd "$(dirname "$0")/.."
configure=$1
build=${2:-$1}
shift $(($# < 2 ? $# : 2))
root=$(pwd -P)

# A preset's tree left by an older layout of the project, where the DOS and web builds were
# projects of their own, cannot be configured again from here: it is started afresh.
for tree in $(sed -n 's|.*"binaryDir": *"${sourceDir}/\([^"]*\)".*|\1|p' CMakePresets.json); do
  [ -f "$tree/CMakeCache.txt" ] || continue
  home=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$tree/CMakeCache.txt")
  if [ "$(cd "$home" 2>/dev/null && pwd -P)" != "$root" ]; then
    echo "$tree/ was configured from ${home:-elsewhere}: starting it afresh"
    rm -rf "$tree"
  fi
done

# A tree keeps the compiler and flags its toolchain file gave it when first configured, whatever
# the file says later: the preset's tree, when older than its toolchain file or a file that one
# includes from tools/, is started afresh.
tree=$(awk -v name="\"$configure\"" '$1 == "\"name\":" && $2 ~ "^" name { found = 1 }
  found && /"binaryDir"/ { sub(/.*\$\{sourceDir\}\//, ""); sub(/".*/, ""); print; exit }' CMakePresets.json)
if [ -n "$tree" ] && [ -f "$tree/CMakeCache.txt" ]; then
  toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$tree/CMakeCache.txt")
  if [ -f "$toolchain" ]; then
    for file in "$toolchain" $(sed -n 's|^include(${CMAKE_CURRENT_LIST_DIR}/\([^)]*\)).*|tools/\1|p' "$toolchain"); do
      if [ "$file" -nt "$tree/CMakeCache.txt" ]; then
        echo "$tree/ was configured before $file last changed: starting it afresh"
        rm -rf "$tree"
        break
      fi
    done
  fi
fi

if ! log=$(cmake --preset "$configure" 2>&1); then
  printf '%s\n' "$log" >&2
  echo "tools/preset.sh: configuring the $configure preset failed" >&2
  exit 1
fi
exec cmake --build --preset "$build" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}" "$@"
