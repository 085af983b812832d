#!/usr/bin/env bash
# make fuzz: runs each libFuzzer target for a while on its own corpus, which is kept between
# runs, and says what each did. A finding stops with its reproducer saved under artefacts/.
# Usage: tools/fuzz.sh BUILD SECONDS [TARGET...]
set -uo pipefail
build=$1
secondes=$2
shift 2
cibles=("$@")
[ ${#cibles[@]} -eq 0 ] && cibles=(ligne poly projection reglages)
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$build/fuzz/artefacts"
echec=0
for cible in "${cibles[@]}"; do
  corpus="$build/fuzz/corpus/$cible"
  mkdir -p "$corpus"
  options=(-max_total_time="$secondes" -artifact_prefix="$build/fuzz/artefacts/$cible-"
           -print_final_stats=1)
  [ -f "$source_dir/fuzz/$cible.dict" ] && options+=(-dict="$source_dir/fuzz/$cible.dict")
  journal="$build/fuzz/$cible.log"
  echo "fuzz_$cible: ${secondes}s, corpus $corpus, log $journal"
  if "$build/fuzz/fuzz_$cible" "${options[@]}" "$corpus" >"$journal" 2>&1; then
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$journal" | grep -o '[0-9]*$')
    echo "fuzz_$cible: no finding in ${execs:-?} executions"
  else
    echo "fuzz_$cible: FINDING, see $journal and $build/fuzz/artefacts/" >&2
    grep -m1 -E 'ERROR|runtime error|^line|^polygon|^vertex|accepted|refused|message' "$journal" >&2
    echec=1
  fi
done
exit $echec
