#!/usr/bin/env bash
# make fuzz: runs each libFuzzer target for a while on its own corpus, which is kept between
# runs, and says what each did. A finding stops with its reproducer saved under artefacts/.
# Usage: tools/fuzz.sh BUILD SECONDS [TARGET...]
set -uo pipefail
build=$1
seconds=$2
shift 2
targets=("$@")
all_targets=(line poly projection settings)
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
case "$seconds" in
  '' | *[!0-9]* | 0)
    echo "make fuzz: FUZZ_SECONDS is a whole number of seconds above 0, not '$seconds'" >&2
    exit 2
    ;;
esac
for target in "${targets[@]}"; do
  case " ${all_targets[*]} " in
    *" $target "*) ;;
    *) echo "make fuzz: no fuzz target '$target' (${all_targets[*]})" >&2; exit 2 ;;
  esac
  if [ ! -x "$build/fuzz/fuzz_$target" ]; then
    echo "make fuzz: $build/fuzz/fuzz_$target is not built (cmake --build --preset fuzz)" >&2
    exit 1
  fi
done
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$build/fuzz/artefacts"
failure=0
for target in "${targets[@]}"; do
  corpus="$build/fuzz/corpus/$target"
  mkdir -p "$corpus"
  options=(-max_total_time="$seconds" -artifact_prefix="$build/fuzz/artefacts/$target-"
           -print_final_stats=1)
  [ -f "$source_dir/fuzz/$target.dict" ] && options+=(-dict="$source_dir/fuzz/$target.dict")
  journal="$build/fuzz/$target.log"
  echo "fuzz_$target: ${seconds}s, corpus $corpus, log $journal"
  if "$build/fuzz/fuzz_$target" "${options[@]}" "$corpus" >"$journal" 2>&1; then
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$journal" | grep -o '[0-9]*$')
    echo "fuzz_$target: no finding in ${execs:-?} executions"
  else
    echo "fuzz_$target: FINDING, see $journal and $build/fuzz/artefacts/" >&2
    grep -m1 -E 'ERROR|runtime error|^line|^polygon|^vertex|accepted|refused|message' "$journal" >&2
    failure=1
  fi
done
exit $failure
