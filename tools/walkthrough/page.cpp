#include "tools/walkthrough/page.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace walkthrough {
namespace {

[[noreturn]] void stop(const std::string& message) {
    std::fprintf(stderr, "frame_walkthrough: %s\n", message.c_str());
    std::exit(1);
}

template <typename Real> std::string shortest(Real v) {
    char digits[64];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, v);
    if (error != std::errc()) stop("cannot format a number");
    std::string s(digits, end);
    return s == "-0" ? "0" : s;
}

} // namespace

std::string fill_template(const std::string& text, const Fields& fields) {
    std::string out;
    std::set<std::string> used;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t start = text.find('@', i);
        if (start == std::string::npos) break;
        std::size_t end = text.find('@', start + 1);
        if (end == std::string::npos) stop("the template has an unclosed @field@");
        std::string name = text.substr(start + 1, end - start - 1);
        auto f = fields.find(name);
        if (f == fields.end()) stop("the template names @" + name + "@, which no stage fills");
        out += text.substr(i, start - i);
        out += f->second;
        used.insert(name);
        i = end + 1;
    }
    out += text.substr(i);
    for (const auto& [name, value] : fields)
        if (!used.count(name)) stop("the template does not use @" + name + "@");
    return out;
}

std::string table(const Rows& rows) {
    std::string out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        out += "|";
        for (const std::string& cell : rows[r]) out += " " + cell + " |";
        out += "\n";
        if (r == 0) {
            out += "|";
            for (std::size_t c = 0; c < rows[0].size(); ++c) out += "---:|";
            out += "\n";
        }
    }
    return out;
}

std::string decimal(float v) { return shortest(v); }
std::string decimal(double v) { return shortest(v); }
std::string whole(long v) { return std::to_string(v); }

std::string rounded(double v, int places) {
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.*f", places, v);
    std::string s(digits);
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

} // namespace walkthrough
