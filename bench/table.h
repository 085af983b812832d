// The one table that `make bench` prints: every figure with what it is measured against.
#pragma once

#include <string>

namespace bench {

// A heading row that groups the figures below it.
void section(const std::string& title);
// One figure: what, its value with unit, the reference it is compared with, the ratio to that
// reference, and the target it must meet (any may be empty).
void row(const std::string& measure, const std::string& value, const std::string& reference = "",
         const std::string& ratio = "", const std::string& target = "");
// A figure with a target, as a ratio to its reference that must not exceed the bound: the
// target column says "missed" when it does not hold, and make bench then ends non-zero.
// What was tried against a miss, said under the table once if the figure misses.
void judged(const std::string& measure, const std::string& value, const std::string& reference,
            double ratio, double bound, const std::string& tried = "");
// The same for a figure whose target is not a ratio: the target as it reads, and whether it holds.
void judged(const std::string& measure, const std::string& value, const std::string& reference,
            const std::string& ratio, const std::string& target, bool met,
            const std::string& tried = "");
// Said under the table, one paragraph each.
void note(const std::string& text);
bool any_missed();
void print();

// Numbers for people: a fixed count of significant digits, thousands apart.
std::string digits(double v, int significant = 3);
std::string times(double ratio); // "1.23x"

} // namespace bench
