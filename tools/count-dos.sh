#!/usr/bin/env bash
# Counts the instructions each frame of a DOS program executes, under DOSBox's debugger
# (Debian's dosbox-debug): the program is started under the debugger's DEBUG command, stopped at
# its first keyboard poll (interrupt 21h, function 0Bh), and from there every instruction is
# logged, through a named pipe, to tools/dos_count.py, until the run ends after FRAMES frames.
# The debugger is a terminal program: it runs in a private tmux server, its window under a
# private Xvfb.
# Usage: tools/count-dos.sh DOS_BUILD PROGRAM [FRAMES [CYCLES]] > COUNTS.json
#   DOS_BUILD: where WIRECUBE.EXE, FACECUBE.EXE and CULLCUBE.EXE are (make dos: build-dos)
#   FRAMES: the frames counted (a full turn, 360, unless given)
#   CYCLES: DOSBox's fixed cycles for the run (3000): the counts of the work do not depend on
#   them, only the retrace wait's polls, which are counted apart; near the program's lowest
#   figure in benchmarks.md the wait, and so the log, is shortest
# About two minutes a turn. tools/dos_count.py table COUNTS.json... gives the tables.
set -euo pipefail
build=${1:?usage: tools/count-dos.sh DOS_BUILD PROGRAM [FRAMES]}
program=${2:?usage: tools/count-dos.sh DOS_BUILD PROGRAM [FRAMES]}
frames=${3:-360}
cycles=${4:-3000}
case "$program" in wirecube | facecube | cullcube) ;; *)
  echo "count-dos.sh: PROGRAM is wirecube, facecube or cullcube, not '$program'" >&2
  exit 2
  ;;
esac
case "$frames" in '' | *[!0-9]* | 0)
  echo "count-dos.sh: FRAMES is a whole number of frames, not '$frames'" >&2
  exit 2
  ;;
esac
case "$cycles" in '' | *[!0-9]* | 0)
  echo "count-dos.sh: CYCLES is a whole number of cycles, not '$cycles'" >&2
  exit 2
  ;;
esac
for tool in dosbox-debug tmux Xvfb python3; do
  command -v "$tool" >/dev/null || {
    echo "count-dos.sh: $tool is not installed (apt-get install dosbox-debug tmux xvfb python3)" >&2
    exit 1
  }
done
name=$(echo "$program" | tr a-z A-Z)
[ -f "$build/$name.EXE" ] || {
  echo "count-dos.sh: $build/$name.EXE is not built (make dos)" >&2
  exit 1
}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
socket="$work/tmux"
xvfb=""
counter=""
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  [ -n "$counter" ] && kill "$counter" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/c"
cp "$build/$name.EXE" "$work/c/"
# Fixed cycles, so that the run is the same every time.
printf '[cpu]\ncycles=fixed %s\n[render]\nscaler=none\naspect=false\n' "$cycles" >"$work/count.conf"
mkfifo "$work/LOGCPU.TXT"

# Xvfb picks a free display itself and says which.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || {
  echo "count-dos.sh: no X server could be started" >&2
  exit 1
}
display=":$(cat "$work/display")"

if [ -n "${DOS_COUNT_TRACE:-}" ]; then
  python3 "$here/dos_count.py" trace "$work/LOGCPU.TXT" "$DOS_COUNT_TRACE" &
else
  python3 "$here/dos_count.py" count "$work/LOGCPU.TXT" ${DOS_COUNT_ELF:+"$DOS_COUNT_ELF"} >"$work/counts.json" &
fi
counter=$!

# One more poll than the frames counted: each frame ends at the next frame's poll. The command is
# read by tmux's shell: each word quoted for it (%q), as the paths may hold a space, a quote or a
# "$"; DOSBox's mount reads its path between double quotes.
printf -v debugger '%q ' env "HOME=$work" "DISPLAY=$display" SDL_AUDIODRIVER=dummy \
  dosbox-debug -conf "$here/dosbox.conf" -conf count.conf -c "mount c \"$work/c\"" -c 'c:' \
  -c "SET CUBES_FRAMES=$((frames + 1))" -c 'SET CUBES_RECORD=' -c "DEBUG $name.EXE" -c exit
tmux -S "$socket" new-session -d -x 200 -y 60 "cd $(printf %q "$work") && $debugger"

# Waits until the debugger's screen shows the pattern.
# A minute at most, for a loaded machine.
shown() {
  for _ in $(seq 1 600); do
    if tmux -S "$socket" capture-pane -p 2>/dev/null | grep -q "$1"; then return 0; fi
    sleep 0.1
  done
  echo "count-dos.sh: the debugger never showed '$1'; its screen:" >&2
  tmux -S "$socket" capture-pane -p >&2 || echo "(the debugger had ended)" >&2
  return 1
}
shown 'TYPE HELP'
tmux -S "$socket" send-keys "BPINT 21 0B" Enter
tmux -S "$socket" send-keys F5
shown 'EAX=00000B00'
# The breakpoint would stop the log at once, on the instruction it stopped at.
tmux -S "$socket" send-keys "BPDEL *" Enter
tmux -S "$socket" send-keys "LOGL FFFFFFF" Enter
wait "$counter" || true
if [ ! -s "$work/counts.json" ] || [ "$(cat "$work/counts.json")" = "[]" ]; then
  echo "count-dos.sh: no frame was counted; the debugger's screen:" >&2
  tmux -S "$socket" capture-pane -p >&2 || true
  exit 1
fi
cat "$work/counts.json"
