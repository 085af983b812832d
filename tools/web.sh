#!/usr/bin/env bash
# make web: serves the web preset's site (make web-site builds it) on this machine.
# Usage: tools/web.sh serve BUILD_DIR
set -euo pipefail
action=${1:-}
build=${2:-}
case "$action" in
  serve)
    if [ ! -f "$build/site/index.html" ]; then
      echo "web.sh: no site in $build/site (make web-site builds it)" >&2
      exit 1
    fi
    exec python3 tools/serve.py "$build/site"
    ;;
  *)
    echo "web.sh: unknown action '$action' (serve)" >&2
    exit 2
    ;;
esac
