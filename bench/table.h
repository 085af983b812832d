// The one table that `make bench` prints: every figure with what it is measured against.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bench {

// A heading row that groups the figures below it.
void section(const std::string& title);
// A figure's value as it reads, with its unit, and the spread of the rounds it was measured in,
// in the same unit (spread below); empty for a figure measured once. bench/regressions.awk
// compares each figure that has a spread with the table it replaces.
struct Value {
    std::string text, spread;
    Value(std::string text_, std::string spread_ = "")
        : text(std::move(text_)), spread(std::move(spread_)) {}
    Value(const char* text_) : text(text_) {}
};
// One figure: what, its value, the reference it is compared with, the ratio to that reference,
// and the target it must meet (any may be empty).
void row(const std::string& measure, const Value& value, const std::string& reference = "",
         const std::string& ratio = "", const std::string& target = "");
// A figure with a target, as a ratio to its reference that must not exceed the bound: the
// target column says "missed" when it does not hold, and the figure is listed with the misses.
// What was tried against a miss, said under the table once if the figure misses.
void judged(const std::string& measure, const Value& value, const std::string& reference,
            double ratio, double bound, const std::string& tried = "");
// The same for a figure whose target is not a ratio: the target as it reads, and whether it holds.
void judged(const std::string& measure, const Value& value, const std::string& reference,
            const std::string& ratio, const std::string& target, bool met,
            const std::string& tried = "");
// A figure that could not be measured, and why: value is what its row says ("not measured",
// "failed"). A run with one does not count as a measurement of everything.
void not_measured(const std::string& measure, const std::string& why,
                  const std::string& value = "not measured");
// Said under the table, one paragraph each.
void note(const std::string& text);
// One thing tried on the frame work: what, what it measured, and whether it was kept or
// dropped and why. They make a table of their own, under the notes, under this heading and
// with this paragraph above them.
void trials_heading(const std::string& heading, const std::string& paragraph);
void trial(const std::string& what, const std::string& measured, const std::string& verdict);
void print();

// Each missed target ("section: figure: value, target ...") and each figure not measured.
const std::vector<std::string>& missed_targets();
const std::vector<std::string>& not_measured_figures();
// The run's status, once the table is printed: 1 when a figure was not measured (each said on
// standard error), else 3 when a target was missed, else 0. The misses are appended to
// missed_file, one a line, when it is given; otherwise they go to standard error.
int finish(const char* missed_file);

// Numbers for people: a fixed count of significant digits, thousands apart.
std::string digits(double v, int significant = 3);
std::string times(double ratio); // "1.23x"
// The middle of the measures, the upper one of the two of an even count; v is not empty.
double median(std::vector<double> v);
// How far the measures spread: their third quartile less their first, the width of their
// middle half, which one slow spell of the machine does not widen; v is not empty.
double spread(std::vector<double> v);

} // namespace bench
