#!/usr/bin/env bash
# make bench lists each Linux figure that got worse than in the table it replaces by more than
# its rounds' spread, and only those: bench/run.sh is run on a stand-in benchmark that prints the
# table below, over a doctored previous table written as docs/benchmarks.md is today (no spread
# column). Each figure's case is said beside it; the wanted lines are worked out by hand.
# Usage: regressions_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/cubes_bench" <<'STANDIN'
#!/bin/sh
cat "$NEW_TABLE"
STANDIN
chmod +x "$work/cubes_bench"

cat >"$work/previous.md" <<'PREVIOUS'
# Benchmarks

Measured 2026-12-25 on 15 cores, AMD EPYC.

| figure                                   | value            | against       | ratio | target           |
| ---------------------------------------- | ---------------- | ------------- | ----- | ---------------- |
| **Frame work in-process: median of 101 rounds** |           |               |       |                  |
| wirecube: clear, drawing, present        | 2,422 ns         | its prescribed work | 1.40x | <= 1.25x, missed |
| facecube: clear, drawing, present        | 3,889 ns         | its prescribed work | 1.38x | <= 1.25x, missed |
| cullcube: clear, drawing, present        | 2,498 ns         | its prescribed work | 1.29x | <= 1.25x, missed |
| **Primitives, best of 5**                |                  |               |       |                  |
| line, horizontal, 10 px                  | 1,783 Mpx/s      |               |       |                  |
| line, vertical, 10 px                    | 1,835 Mpx/s      |               |       |                  |
| **Start-up: exec to exit (median of 21)** |                 |               |       |                  |
| cullcube, headless                       | 3.83 ms          | the trivial program | 1.62x | <= 2x        |
| cullcube, window                         | not measured     | no X server   |       |                  |
| **Waiting at 70.086 Hz for 5 s**         |                  |               |       |                  |
| wirecube, headless: CPU per wall second  | 0.59 % of a core |               | 1.18x | <= 1.5x          |
| **DOS in DOSBox (core=normal)**          |                  |               |       |                  |
| wirecube                                 | 3,000 cycles     |               |       | <= 3,000 cycles  |

## The web pages

| figure                | value  | against      | ratio | target |
| --------------------- | ------ | ------------ | ----- | ------ |
| **Web page CPU, paced** |      |              |       |        |
| floor                 | 25.9 % | runs         |       |        |
PREVIOUS

# figure | value | spread, and why it is listed or not
cat >"$work/new.md" <<'NEW'
# Benchmarks

Measured 2027-01-05 on 15 cores, AMD EPYC.

| figure | value | spread | against | ratio | target |
| --- | --- | --- | --- | --- | --- |
| **Frame work in-process: median of 99 rounds** | | | | | |
| wirecube: clear, drawing, present | 2,650 ns | 61 ns | its prescribed work | 1.50x | |
| facecube: clear, drawing, present | 3,930 ns | 61 ns | its prescribed work | 1.39x | |
| cullcube: clear, drawing, present | 2,508 ns | 10 ns | its prescribed work | 1.30x | |
| **Primitives, best of 5** | | | | | |
| line, horizontal, 10 px | 1,500 Mpx/s | 40 Mpx/s | | | |
| line, vertical, 10 px | 1,900 Mpx/s | 40 Mpx/s | | | |
| line, diagonal, 10 px | 100 Mpx/s | 1 Mpx/s | | | |
| **Start-up: exec to exit (median of 21)** | | | | | |
| cullcube, headless | 4.50 ms | 0.10 ms | the trivial program | 1.90x | <= 2x |
| cullcube, window | 60.0 ms | 1.0 ms | the trivial program | 25.00x | |
| **Waiting at 70.086 Hz for 5 s** | | | | | |
| wirecube, headless: CPU per wall second | 9.0 % of a core | | | 15.00x | <= 1.5x, missed |
| **DOS in DOSBox (core=normal)** | | | | | |
| wirecube | 3,100 cycles | | | | <= 3,000 cycles, missed |
NEW
# Why each is listed or not, in the order of the table:
# wirecube's frame work: 228 ns worse, more than 61 ns: listed (228 / 2,422 = 9.4 %).
# facecube's: 41 ns worse, within 61 ns. cullcube's: 10 ns worse, exactly its spread, not more.
# The horizontal line: a rate 283 Mpx/s lower, more than 40: listed (283 / 1,783 = 15.9 %).
# The vertical one is faster; the diagonal one is new. The headless start-up: 0.67 ms worse,
# more than 0.10 ms: listed (0.67 / 3.83 = 17.5 %). The window's start-up was not measured
# before. The waiting and DOS figures have no spread (measured once), so they are not compared.
wanted="- Frame work in-process: wirecube: clear, drawing, present: 2,650 ns, against 2,422 ns in the previous table: 228 ns (9.4 %) worse, more than its rounds' spread of 61 ns
- Primitives, best of 5: line, horizontal, 10 px: 1,500 Mpx/s, against 1,783 Mpx/s in the previous table: 283 Mpx/s (15.9 %) worse, more than its rounds' spread of 40 Mpx/s
- Start-up: cullcube, headless: 4.50 ms, against 3.83 ms in the previous table: 0.67 ms (17.5 %) worse, more than its rounds' spread of 0.10 ms"

failures=0
fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}
table="$work/benchmarks.md"

# Over the doctored table: the three listed under the table, under a heading that dates the table
# they are worse than, and counted in the last line.
cp "$work/previous.md" "$table"
NEW_TABLE=$work/new.md BENCH_TABLE=$table "$source_dir/bench/run.sh" "$work" >"$work/out" \
  2>"$work/err" </dev/null || fail "status $? over the doctored table"
listed=$(sed -n '/^## Worse than the previous table of 2026-12-25$/,/^## /{/^- /p}' "$table")
[ "$listed" = "$wanted" ] || fail "listed under the table:
$listed
wanted:
$wanted"
grep -qxF -- "$(echo "$wanted" | head -n 1)" "$work/out" || fail "not shown as it runs: $(cat "$work/out")"
last=$(tail -n 1 "$work/err")
[[ "$last" == *"3 figure(s) worse than the previous table, listed above" ]] ||
  fail "the last line says '$last'"

# Over the table it has just written, the same figures again: nothing is worse.
NEW_TABLE=$work/new.md BENCH_TABLE=$table "$source_dir/bench/run.sh" "$work" >"$work/out" \
  2>"$work/err" </dev/null || fail "status $? over its own table"
grep -q "Worse than the previous table" "$table" && fail "a figure worse than itself: $(grep '^- ' "$table")"
last=$(tail -n 1 "$work/err")
[[ "$last" == *"worse"* ]] && fail "over its own table, the last line says '$last'"

# With no previous table, every figure is new.
rm -f "$table"
NEW_TABLE=$work/new.md BENCH_TABLE=$table "$source_dir/bench/run.sh" "$work" >"$work/out" \
  2>"$work/err" </dev/null || fail "status $? with no previous table"
grep -q "Worse than the previous table" "$table" && fail "a figure worse than no table"

[ "$failures" = 0 ] && echo "every case as wanted"
exit $((failures > 0))
