// A tiny terminal for tests: applies the escape sequences that the terminal display writes (or
// that tmux gives back when it captures a pane) to a grid of cells, so a test reads back the
// colours a screen shows. It also counts what a careful writer never sends: a colour already in
// force, a cursor move to where the cursor is.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace support {

struct TextCell {
    char32_t glyph = U' ';
    // xterm index, or 0xRRGGBB for a 24-bit colour; -1 the terminal's default.
    std::int64_t foreground = -1, background = -1;
};

class TextScreen {
  public:
    TextScreen(int columns, int rows)
        : columns_(columns), rows_(rows), cells_(std::size_t(columns) * rows) {}

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    const TextCell& at(int x, int y) const { return cells_[std::size_t(y) * columns_ + x]; }

    // The colours of the upper and lower half of a cell drawn with a space or a block
    // character; {-2, -2} for any other glyph.
    std::pair<std::int64_t, std::int64_t> halves(int x, int y) const {
        const TextCell& c = at(x, y);
        switch (c.glyph) {
        case U' ':
            return {c.background, c.background};
        case U'\u2580':
            return {c.foreground, c.background};
        case U'\u2584':
            return {c.background, c.foreground};
        case U'\u2588':
            return {c.foreground, c.foreground};
        default:
            return {-2, -2};
        }
    }

    // A newline goes to the start of the next row, as in a captured pane.
    void interpret(std::string_view s) {
        std::size_t i = 0;
        while (i < s.size()) {
            unsigned char o = static_cast<unsigned char>(s[i]);
            if (o == 0x1B) {
                i = sequence(s, i + 1);
            } else if (o == '\n') {
                x_ = 0;
                ++y_;
                ++i;
            } else if (o == '\r') {
                x_ = 0;
                ++i;
            } else if (o == 0x18) {
                ++i;
            } else if (o < 0x20) {
                unknowns.push_back(std::string(1, char(o)));
                ++i;
            } else {
                i = character(s, i);
            }
        }
    }

    std::vector<std::string> unknowns; // sequences or bytes this terminal does not know
    int wasted_colours = 0;
    int wasted_moves = 0;
    int moves = 0;
    int colour_sequences = 0;

  private:
    std::size_t sequence(std::string_view s, std::size_t i) {
        if (i >= s.size() || s[i] != '[') {
            unknowns.push_back("ESC " + std::string(s.substr(i, 1)));
            return i + 1;
        }
        std::size_t start = ++i;
        while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
        if (i >= s.size()) {
            unknowns.push_back("cut CSI");
            return i;
        }
        std::string params(s.substr(start, i - start));
        char end = s[i];
        if (!params.empty() && params[0] == '?') return i + 1; // modes: not this grid's concern
        std::vector<long> p;
        std::size_t k = 0;
        while (k <= params.size()) {
            std::size_t f = params.find(';', k);
            if (f == std::string::npos) f = params.size();
            p.push_back(f > k ? std::stol(params.substr(k, f - k)) : -1);
            k = f + 1;
        }
        auto arg = [&](std::size_t n, long fallback) {
            return n < p.size() && p[n] > 0 ? p[n] : fallback;
        };
        switch (end) {
        case 'H': {
            int y = int(arg(0, 1)) - 1, x = int(arg(1, 1)) - 1;
            ++moves;
            if (x == x_ && y == y_) ++wasted_moves;
            x_ = x;
            y_ = y;
            break;
        }
        case 'C':
            ++moves;
            x_ = std::min(columns_ - 1, x_ + int(arg(0, 1)));
            break;
        case 'J':
            if (arg(0, 0) == 2)
                for (auto& c : cells_) c = {U' ', -1, background_};
            else
                unknowns.push_back("CSI " + params + "J");
            break;
        case 'm':
            sgr(p);
            break;
        default:
            unknowns.push_back("CSI " + params + end);
        }
        return i + 1;
    }

    void sgr(const std::vector<long>& p) {
        ++colour_sequences;
        auto set = [&](std::int64_t& o, std::int64_t v) {
            if (o == v) ++wasted_colours;
            o = v;
        };
        for (std::size_t n = 0; n < p.size(); ++n) {
            long v = p[n] < 0 ? 0 : p[n];
            if (v == 0) {
                foreground_ = background_ = -1;
            } else if (v == 39) {
                foreground_ = -1;
            } else if (v == 49) {
                background_ = -1;
            } else if ((v == 38 || v == 48) && n + 2 < p.size() && p[n + 1] == 5) {
                set(v == 38 ? foreground_ : background_, p[n + 2]);
                n += 2;
            } else if ((v == 38 || v == 48) && n + 4 < p.size() && p[n + 1] == 2) {
                set(v == 38 ? foreground_ : background_, p[n + 2] << 16 | p[n + 3] << 8 | p[n + 4]);
                n += 4;
            } else {
                unknowns.push_back("SGR " + std::to_string(v));
            }
        }
    }

    std::size_t character(std::string_view s, std::size_t i) {
        unsigned char o = static_cast<unsigned char>(s[i]);
        int n = o < 0x80 ? 1 : o < 0xE0 ? 2 : o < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? o : o & (0x3F >> (n - 1));
        for (int k = 1; k < n && i + std::size_t(k) < s.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(s[i + std::size_t(k)]) & 0x3F);
        // A character after the last column goes to the next row, as a terminal wraps.
        if (x_ >= columns_) {
            x_ = 0;
            ++y_;
        }
        if (y_ >= 0 && y_ < rows_ && x_ >= 0)
            cells_[std::size_t(y_) * columns_ + x_] = {c, foreground_, background_};
        else
            unknowns.push_back("character off the screen");
        ++x_;
        return i + std::size_t(n);
    }

    int columns_, rows_;
    std::vector<TextCell> cells_;
    int x_ = 0, y_ = 0;
    std::int64_t foreground_ = -1, background_ = -1;
};

} // namespace support
