/*
 * Gathers the benchmark's figures in lists shared by the whole process, prints them as an aligned
 * table with pipes between columns, and turns misses and gaps into an exit status. Rows appear in
 * the order they were added, and section also sets the name that later misses and unmeasured
 * figures carry. Both forms of judged end in row, the numeric one by way of the textual one. print
 * and finish only read the lists, so they belong after the last figure.
 */
#include "bench/table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace bench {
namespace {

// A title row fills only the first cell, and the flag keeps its length out of the column widths.
struct Row {
    bool title;
    std::string cases[5];
};
std::vector<Row> rows;
std::vector<std::string> notes;
std::vector<std::string> missed, unmeasured;
std::string section_name; // the current section's title, up to its first colon

// A figure as said outside the table: its section's name and its own.
std::string named(const std::string& measure) {
    return section_name.empty() ? measure : section_name + ": " + measure;
}

} // namespace

void section(const std::string& title) {
    rows.push_back({true, {"**" + title + "**"}});
    // Without a colon, find returns npos and substr keeps the whole title.
    section_name = title.substr(0, title.find(':'));
}

void row(const std::string& measure, const std::string& value, const std::string& reference,
         const std::string& ratio, const std::string& target) {
    rows.push_back({false, {measure, value, reference, ratio, target}});
}

void judged(const std::string& measure, const std::string& value, const std::string& reference,
            const std::string& ratio, const std::string& target, bool met,
            const std::string& tried) {
    // A miss reads like "Speed: cube: 5 ms, 1.30x baseline; target <= 1.1x". An empty ratio leaves
    // the reference out as well.
    if (!met)
        missed.push_back(named(measure) + ": " + value +
                         (ratio.empty() ? "" : ", " + ratio + " " + reference) + "; target " + target);
    if (!met && !tried.empty() && std::find(notes.begin(), notes.end(), tried) == notes.end())
        notes.push_back(tried);
    row(measure, value, reference, ratio, met ? target : target + ", missed");
}

void judged(const std::string& measure, const std::string& value, const std::string& reference,
            double ratio, double bound, const std::string& tried) {
    char target[32];
    std::snprintf(target, sizeof target, "<= %.3gx", bound);
    // The unrounded ratio is compared: 1.104 against a bound of 1.1 shows as 1.10x and is still a
    // miss. An infinite or NaN ratio also misses.
    judged(measure, value, reference, times(ratio), target, std::isfinite(ratio) && ratio <= bound,
           tried);
}

void not_measured(const std::string& measure, const std::string& why, const std::string& value) {
    unmeasured.push_back(named(measure) + ": " + why);
    // The reason goes in the "against" column, as there is no reference to show.
    row(measure, value, why);
}

void note(const std::string& text) { notes.push_back(text); }

const std::vector<std::string>& missed_targets() { return missed; }
const std::vector<std::string>& not_measured_figures() { return unmeasured; }

// Misses reach the file before the unmeasured figures are considered, so a run returning 1 for
// those has still recorded its misses. Failing to open the file returns 1 at once.
int finish(const char* missed_file) {
    if (missed_file) {
        if (std::FILE* f = std::fopen(missed_file, "a")) {
            for (const auto& m : missed) std::fprintf(f, "%s\n", m.c_str());
            std::fclose(f);
        } else {
            std::fprintf(stderr, "cubes_bench: cannot write %s\n", missed_file);
            return 1;
        }
    }
    for (const auto& u : unmeasured) std::fprintf(stderr, "cubes_bench: not measured: %s\n", u.c_str());
    if (!unmeasured.empty()) return 1;
    if (!missed.empty()) {
        if (!missed_file)
            for (const auto& m : missed) std::fprintf(stderr, "cubes_bench: missed: %s\n", m.c_str());
        return 3;
    }
    return 0;
}

void print() {
    const char* headers[5] = {"figure", "value", "against", "ratio", "target"};
    std::size_t wide_ones[5];
    for (int c = 0; c < 5; c++) wide_ones[c] = std::string(headers[c]).size();
    for (const auto& r : rows)
        if (!r.title)
            for (int c = 0; c < 5; c++) wide_ones[c] = std::max(wide_ones[c], r.cases[c].size());
    auto add_row = [&](const std::string* cases) {
        std::string s = "|";
        for (int c = 0; c < 5; c++) {
            std::string t = cases[c];
            // The max makes resize pad but not cut, so a title wider than the first column stays
            // whole and pushes its row out.
            t.resize(std::max(t.size(), wide_ones[c]), ' ');
            s += " " + t + " |";
        }
        std::printf("%s\n", s.c_str());
    };
    std::string head[5], rule_line[5];
    for (int c = 0; c < 5; c++) head[c] = headers[c], rule_line[c] = std::string(wide_ones[c], '-');
    add_row(head);
    add_row(rule_line);
    for (const auto& r : rows) add_row(r.cases);
    for (const auto& n : notes) std::printf("\n%s\n", n.c_str());
    std::fflush(stdout);
}

std::string digits(double v, int significant) {
    if (!std::isfinite(v)) return "n/a";
    int decimals = 0;
    double a = std::fabs(v);
    // For 3 significant digits, 0.01234 has exponent -2 and gets 4 decimals, giving 0.0123.
    // 1234567 would need a negative count, held at 0, so its whole part keeps all its digits.
    if (a > 0) decimals = std::max(0, significant - 1 - int(std::floor(std::log10(a))));
    double rounded = std::round(v * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, rounded);
    std::string s = text;
    // Thousands separated by a thin comma, so large rates stay readable.
    std::size_t point = s.find('.');
    std::size_t whole_end = point == std::string::npos ? s.size() : point;
    std::size_t start = (s[0] == '-') ? 1 : 0;
    // Going from right to left keeps the remaining positions valid: 1234567 becomes 1234,567 and
    // then 1,234,567. start keeps a comma from following the minus sign.
    for (std::size_t i = whole_end; i > start + 3; i -= 3) s.insert(i - 3, ",");
    return s;
}

std::string times(double ratio) {
    if (!std::isfinite(ratio)) return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", ratio);
    return text;
}

// The list is taken by value, so sorting it leaves the caller's order alone.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace bench
