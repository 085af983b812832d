/*
 * Collects the benchmark's figures in lists private to this file, then prints them as Markdown and
 * turns them into an exit status. Figures are filed under the section opened last, so a section
 * has to be opened before its figures are added. A judged figure always gets a row, and a miss is
 * also kept in a list of its own, as is a figure that could not be measured. Printing and
 * finishing only read these lists, so both come after the last figure.
 */
#include "bench/table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace bench {
namespace {

// A title row holds a single cell and doesn't count towards the column widths; the other rows fill
// their cells from the left.
struct Row {
    bool title;
    std::vector<std::string> cases;
};
std::vector<Row> rows, trials;
std::vector<std::string> notes;
std::string trials_title, trials_paragraph;
std::vector<std::string> missed, unmeasured;
std::string section_name; // the current section's title, up to its first colon

// A figure as said outside the table: its section's name and its own.
std::string named(const std::string& measure) {
    return section_name.empty() ? measure : section_name + ": " + measure;
}

} // namespace

void section(const std::string& title) {
    rows.push_back({true, {"**" + title + "**"}});
    // A title without a colon is kept whole, since find then gives npos.
    section_name = title.substr(0, title.find(':'));
}

void row(const std::string& measure, const Value& value, const std::string& reference,
         const std::string& ratio, const std::string& target) {
    // The order of the cells must match the headers in print().
    rows.push_back({false, {measure, value.text, value.spread, reference, ratio, target}});
}

void judged(const std::string& measure, const Value& value, const std::string& reference,
            const std::string& ratio, const std::string& target, bool met,
            const std::string& tried) {
    if (!met)
        missed.push_back(named(measure) + ": " + value.text +
                         (ratio.empty() ? "" : ", " + ratio + " " + reference) + "; target " + target);
    // Several figures may miss for the same reason, so an identical text is added only once.
    if (!met && !tried.empty() && std::find(notes.begin(), notes.end(), tried) == notes.end())
        notes.push_back(tried);
    row(measure, value, reference, ratio, met ? target : target + ", missed");
}

void judged(const std::string& measure, const Value& value, const std::string& reference,
            double ratio, double bound, const std::string& tried) {
    char target[32];
    std::snprintf(target, sizeof target, "<= %.3gx", bound);
    // The ratio passed on is already text, which selects the overload above. A NaN or infinite
    // ratio counts as a miss and reads "n/a".
    judged(measure, value, reference, times(ratio), target, std::isfinite(ratio) && ratio <= bound,
           tried);
}

void not_measured(const std::string& measure, const std::string& why, const std::string& value) {
    unmeasured.push_back(named(measure) + ": " + why);
    // The reason takes the reference column, so the table itself says why there is no value.
    row(measure, value, why);
}

void note(const std::string& text) { notes.push_back(text); }

void trials_heading(const std::string& heading, const std::string& paragraph) {
    trials_title = heading;
    trials_paragraph = paragraph;
}

void trial(const std::string& what, const std::string& measured, const std::string& verdict) {
    trials.push_back({false, {what, measured, verdict}});
}

const std::vector<std::string>& missed_targets() { return missed; }
const std::vector<std::string>& not_measured_figures() { return unmeasured; }

int finish(const char* missed_file) {
    if (missed_file) {
        // Appending keeps what the file already holds. Failing to open it gives status 1, before
        // the unmeasured figures are listed.
        if (std::FILE* f = std::fopen(missed_file, "a")) {
            for (const auto& m : missed) std::fprintf(f, "%s\n", m.c_str());
            std::fclose(f);
        } else {
            std::fprintf(stderr, "cubes_bench: cannot write %s\n", missed_file);
            return 1;
        }
    }
    for (const auto& u : unmeasured) std::fprintf(stderr, "cubes_bench: not measured: %s\n", u.c_str());
    // An unmeasured figure outranks a miss: with both, the status is 1 and the misses don't go to
    // standard error.
    if (!unmeasured.empty()) return 1;
    if (!missed.empty()) {
        if (!missed_file)
            for (const auto& m : missed) std::fprintf(stderr, "cubes_bench: missed: %s\n", m.c_str());
        return 3;
    }
    return 0;
}

namespace {

// A Markdown table whose columns are as wide as their widest cell (title rows aside).
void print_table(const std::vector<std::string>& headers, const std::vector<Row>& body) {
    std::vector<std::size_t> widths;
    for (const auto& h : headers) widths.push_back(h.size());
    for (const auto& r : body)
        if (!r.title)
            for (std::size_t c = 0; c < widths.size(); c++)
                widths[c] = std::max(widths[c], c < r.cases.size() ? r.cases[c].size() : 0);
    // A row with fewer cells than the table has columns is padded with empty ones.
    auto add_row = [&](const std::vector<std::string>& cases) {
        std::string s = "|";
        for (std::size_t c = 0; c < widths.size(); c++) {
            std::string t = c < cases.size() ? cases[c] : std::string();
            // Taking the larger size keeps resize from cutting a title longer than its column.
            t.resize(std::max(t.size(), widths[c]), ' ');
            s += " " + t + " |";
        }
        std::printf("%s\n", s.c_str());
    };
    add_row(headers);
    std::vector<std::string> rule_line;
    for (std::size_t w : widths) rule_line.push_back(std::string(w, '-'));
    add_row(rule_line);
    for (const auto& r : body) add_row(r.cases);
}

} // namespace

void print() {
    print_table({"figure", "value", "spread", "against", "ratio", "target"}, rows);
    for (const auto& n : notes) std::printf("\n%s\n", n.c_str());
    if (!trials.empty()) {
        std::printf("\n## %s\n\n%s\n\n", trials_title.c_str(), trials_paragraph.c_str());
        print_table({"tried", "measured", "kept or dropped"}, trials);
    }
    // Empties the buffer so that the table is out before finish() writes to standard error.
    std::fflush(stdout);
}

std::string digits(double v, int significant) {
    if (!std::isfinite(v)) return "n/a";
    int decimals = 0;
    double a = std::fabs(v);
    // With 3 significant digits, 0.01234 gets 4 decimals and reads 0.0123; 1234 would get -1, held
    // at 0, so whole digits are never dropped. Zero skips the logarithm and keeps 0 decimals.
    if (a > 0) decimals = std::max(0, significant - 1 - int(std::floor(std::log10(a))));
    double rounded = std::round(v * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, rounded);
    std::string s = text;
    // Thousands separated by a thin comma, so large rates stay readable.
    std::size_t point = s.find('.');
    std::size_t whole_end = point == std::string::npos ? s.size() : point;
    std::size_t start = (s[0] == '-') ? 1 : 0;
    // Going from right to left leaves the positions still to be visited unchanged: -1234567
    // becomes -1234,567, then -1,234,567. The bound prevents a comma right after the sign or at
    // the front.
    for (std::size_t i = whole_end; i > start + 3; i -= 3) s.insert(i - 3, ",");
    return s;
}

std::string times(double ratio) {
    if (!std::isfinite(ratio)) return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", ratio);
    return text;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // Eight sorted measures give the seventh less the third; a single measure gives 0.
    return v[v.size() * 3 / 4] - v[v.size() / 4];
}

} // namespace bench
