# The Linux figures that got worse than in the table they replace: each figure of the new table
# that has a spread (the width of the middle half of its rounds) and moved the wrong way by more
# than that spread since the previous table, one line each. A figure is known by its section's
# name (up to its first colon) and its own, as the misses name it; a time is worse when it grows,
# a rate (its unit ends in "/s") when it falls. A figure absent from the previous table, or
# measured there in another unit or not at all, is new: it is not compared.
# Usage: awk -f bench/regressions.awk PREVIOUS_TABLE NEW_TABLE
function trim(s) {
  gsub(/^[ \t]+|[ \t]+$/, "", s)
  return s
}
# The number a value begins with, without its thousands' commas; "" when it begins with none.
function number(s,    m) {
  s = trim(s)
  if (!match(s, /^-?[0-9][0-9,]*(\.[0-9]+)?/)) return ""
  m = substr(s, 1, RLENGTH)
  gsub(/,/, "", m)
  return m + 0
}
function unit(s) {
  s = trim(s)
  sub(/^-?[0-9][0-9,]*(\.[0-9]+)?[ ]*/, "", s)
  return s
}
# The decimals it is written with.
function decimals(s) {
  s = trim(s)
  match(s, /^-?[0-9][0-9,]*(\.[0-9]+)?/)
  s = substr(s, 1, RLENGTH)
  return index(s, ".") ? length(s) - index(s, ".") : 0
}
# v (not negative) with d decimals and its thousands apart, as the table writes its figures.
function written(v, d,    s, point, whole, rest, out) {
  s = sprintf("%." d "f", v)
  point = index(s, ".")
  whole = point ? substr(s, 1, point - 1) : s
  rest = point ? substr(s, point) : ""
  out = ""
  while (length(whole) > 3) {
    out = "," substr(whole, length(whole) - 2) out
    whole = substr(whole, 1, length(whole) - 3)
  }
  return whole out rest
}
FNR == 1 { table = 0 }
# Any line that is not a row ends a table; the next row is a header.
!/^\|/ { table = 0; next }
{
  n = split($0, cells, "|")
  for (i = 2; i < n; i++) cells[i] = trim(cells[i])
}
!table {
  table = 1
  figure = value = spread = 0
  for (i = 2; i < n; i++) {
    if (cells[i] == "figure") figure = i
    if (cells[i] == "value") value = i
    if (cells[i] == "spread") spread = i
  }
  if (!value) figure = 0
  section = ""
  next
}
!figure || cells[2] ~ /^-+$/ { next }
cells[figure] ~ /^\*\*.*\*\*$/ {
  section = cells[figure]
  gsub(/\*\*/, "", section)
  sub(/:.*/, "", section)
  next
}
{ key = section SUBSEP cells[figure] }
FILENAME == ARGV[1] { before[key] = cells[value]; next }
!spread || cells[spread] == "" || !(key in before) { next }
{
  was = before[key]
  now = cells[value]
  width = cells[spread]
  if (number(was) == "" || number(now) == "" || number(width) == "") next
  if (unit(was) != unit(now) || unit(width) != unit(now)) next
  worse = unit(now) ~ /\/s$/ ? number(was) - number(now) : number(now) - number(was)
  if (worse <= number(width)) next
  d = decimals(was) > decimals(now) ? decimals(was) : decimals(now)
  printf "- %s%s: %s, against %s in the previous table: %s %s (%.1f %%) worse, more than its rounds' spread of %s\n",
    section == "" ? "" : section ": ", cells[figure], now, was, written(worse, d), unit(now),
    100 * worse / number(was), width
}
