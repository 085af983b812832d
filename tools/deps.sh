#!/usr/bin/env bash
# Installs the Debian packages that a make target needs, saying what it installs.
# The browser tests' npm packages are installed from tests/platform/web/package-lock.json.
# Usage: tools/deps.sh build|unit|test|bench|fuzz|dos|run-dos|web|x87 ...
set -euo pipefail

packages_build="cmake g++ make pkg-config libsdl2-dev libpng-dev libgif-dev"
packages_unit="googletest libgtest-dev libgmock-dev"
packages_test="$packages_unit xvfb xauth tmux xdotool x11-utils imagemagick openbox valgrind"
packages_bench="libbenchmark-dev tmux xvfb xauth strace"
packages_fuzz="clang libclang-rt-14-dev"
# The DOS executables (g++ for the 386, ld.lld, nasm for the start-up, binutils for the image's
# checks), DOSBox to run them, and the 32-bit x87 build the tests compare.
packages_dos="cmake make g++ lld nasm binutils"
packages_dosbox="dosbox xvfb xauth xdotool imagemagick"
packages_x87="g++-multilib"
packages_web="cmake make emscripten python3"
# Headless Chromium driven from Node (npm comes with Node where Node is not Debian's own).
packages_browser="chromium nodejs"

wanted_list=""
for target in "$@"; do
  case "$target" in
    build) wanted_list="$wanted_list $packages_build" ;;
    unit) wanted_list="$wanted_list $packages_build $packages_unit" ;;
    test) wanted_list="$wanted_list $packages_build $packages_test $packages_dos $packages_dosbox $packages_x87 $packages_web $packages_browser" ;;
    bench) wanted_list="$wanted_list $packages_build $packages_bench $packages_dos $packages_dosbox $packages_web $packages_browser" ;;
    fuzz) wanted_list="$wanted_list $packages_build $packages_fuzz" ;;
    dos) wanted_list="$wanted_list $packages_dos" ;;
    run-dos) wanted_list="$wanted_list $packages_dos dosbox" ;;
    web) wanted_list="$wanted_list $packages_web" ;;
    x87) wanted_list="$wanted_list cmake make $packages_x87" ;;
    *) echo "deps.sh: unknown target '$target' (build, unit, test, bench, fuzz, dos, run-dos, web or x87)" >&2; exit 2 ;;
  esac
done

# npm ci again whenever the lock file has changed since the last install.
npm_packages() {
  case " $wanted_list " in *" chromium "*) ;; *) return 0 ;; esac
  local web=tests/platform/web
  if [ ! -f "$web/node_modules/.package-lock.json" ] ||
    [ "$web/package-lock.json" -nt "$web/node_modules/.package-lock.json" ]; then
    echo "Installing the npm packages of $web"
    (cd "$web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  fi
}
trap '[ $? = 0 ] && npm_packages' EXIT

if ! command -v dpkg-query >/dev/null 2>&1; then
  exit 0 # not a Debian system: the build says what is missing
fi

missing=""
if case " $wanted_list " in *" nodejs "*) true ;; *) false ;; esac && ! command -v npm >/dev/null; then
  wanted_list="$wanted_list npm"
fi
for p in $wanted_list; do
  case " $missing " in *" $p "*) continue ;; esac
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" = 0 ]; then
  sudo=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo="sudo"
else
  echo "Missing Debian packages:$missing" >&2
  echo "Install them with: sudo apt-get install -y$missing" >&2
  exit 1
fi
echo "Installing Debian packages:$missing"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
