#!/usr/bin/env bash
# make web-site / make web: builds the web site with Emscripten in its own build tree, and
# serves it on this machine.
# Usage: tools/web.sh site|serve BUILD_DIR
set -euo pipefail
action=$1
build=$2
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# Debian's emcc finds its JavaScript optimiser's modules (acorn) only there.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

case "$action" in
  site)
    if [ ! -f "$build/CMakeCache.txt" ]; then
      emcmake cmake -S platform/web -B "$build" >/dev/null
    fi
    cmake --build "$build" -j "$jobs"
    echo "The site is in $build/site/"
    ;;
  serve)
    exec python3 tools/serve.py "$build/site"
    ;;
  *)
    echo "web.sh: unknown action '$action' (site or serve)" >&2
    exit 2
    ;;
esac
