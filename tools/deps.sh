#!/usr/bin/env bash
# Installs the Debian packages that a make target needs, saying what it installs.
# Usage: tools/deps.sh build|test|bench|fuzz ...
set -euo pipefail

paquets_build="cmake g++ make pkg-config libsdl2-dev libpng-dev libgif-dev"
paquets_test="googletest libgtest-dev libgmock-dev xvfb xauth tmux xdotool x11-utils imagemagick openbox valgrind"
paquets_bench="libbenchmark-dev tmux xvfb xauth strace"
paquets_fuzz="clang libclang-rt-14-dev"

voulus=""
for cible in "$@"; do
  case "$cible" in
    build) voulus="$voulus $paquets_build" ;;
    test) voulus="$voulus $paquets_build $paquets_test" ;;
    bench) voulus="$voulus $paquets_build $paquets_bench" ;;
    fuzz) voulus="$voulus $paquets_build $paquets_fuzz" ;;
    *) echo "deps.sh: unknown target '$cible' (build, test, bench or fuzz)" >&2; exit 2 ;;
  esac
done

if ! command -v dpkg-query >/dev/null 2>&1; then
  exit 0 # not a Debian system: the build says what is missing
fi

manquants=""
for p in $voulus; do
  case " $manquants " in *" $p "*) continue ;; esac
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    manquants="$manquants $p"
  fi
done
[ -z "$manquants" ] && exit 0

if [ "$(id -u)" = 0 ]; then
  sudo=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo="sudo"
else
  echo "Missing Debian packages:$manquants" >&2
  echo "Install them with: sudo apt-get install -y$manquants" >&2
  exit 1
fi
echo "Installing Debian packages:$manquants"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $manquants >/dev/null
