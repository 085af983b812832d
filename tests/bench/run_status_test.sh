#!/usr/bin/env bash
# bench/run.sh's status and its last words, for each way a benchmark run can end, with and without
# BENCH_STRICT=1: a run that measured everything ends 0 with its misses listed last, unless
# BENCH_STRICT=1; a run that lost a figure fails. The benchmark is a stand-in that ends as told.
# Usage: run_status_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/cubes_bench" <<'STANDIN'
#!/bin/sh
missed=/dev/null
[ "${1:-}" = --missed ] && missed=$2
printf '| figure | value |\n| x | 1 ns |\n'
case "$OUTCOME" in
  met) exit 0 ;;
  missed) printf 'x: 1 ns; target 0 ns\ny: 2 ns; target 1 ns\n' >>"$missed"; exit 3 ;;
  lost) echo "cubes_bench: not measured: z" >&2; exit 1 ;;
  crashed) exit 139 ;;
esac
STANDIN
chmod +x "$work/cubes_bench"

failures=0
# outcome, BENCH_STRICT, status, what the last line says, the table's last line (~ for a space)
while read -r outcome strict status said table_end; do
  table="$work/table.md"
  rm -f "$table"
  OUTCOME=$outcome BENCH_STRICT=$strict BENCH_TABLE=$table \
    "$source_dir/bench/run.sh" "$work" >"$work/out" 2>"$work/err" </dev/null
  got=$?
  last=$(tail -n 1 "$work/err")
  end=$(tail -n 1 "$table" 2>/dev/null || echo none)
  if [ "$got" != "$status" ] || [[ "$last" != *"${said//\~/ }"* ]] || [ "$end" != "${table_end//\~/ }" ]; then
    echo "FAILED: $outcome, BENCH_STRICT=$strict: status $got (wanted $status), said '$last'" \
         "(wanted '${said//\~/ }'), table ends '$end' (wanted '${table_end//\~/ }')"
    failures=$((failures + 1))
  fi
done <<'CASES'
met     0 0 every~target~met              |~x~|~1~ns~|
met     1 0 every~target~met              |~x~|~1~ns~|
missed  0 0 2~missed~target(s)            -~y:~2~ns;~target~1~ns
missed  1 1 and~BENCH_STRICT=1            -~y:~2~ns;~target~1~ns
lost    0 1 not~measured                  |~x~|~1~ns~|
lost    1 1 not~measured                  |~x~|~1~ns~|
crashed 0 1 not~measured                  |~x~|~1~ns~|
CASES
[ "$failures" = 0 ] && echo "every case as wanted"
exit $((failures > 0))
