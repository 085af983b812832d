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

namespace essai {

struct CaseTexte {
    char32_t glyphe = U' ';
    // xterm index, or 0xRRGGBB for a 24-bit colour; -1 the terminal's default.
    std::int64_t avant = -1, arriere = -1;
};

class EcranTexte {
  public:
    EcranTexte(int colonnes, int lignes)
        : colonnes_(colonnes), lignes_(lignes), cases_(std::size_t(colonnes) * lignes) {}

    int colonnes() const { return colonnes_; }
    int lignes() const { return lignes_; }
    const CaseTexte& at(int x, int y) const { return cases_[std::size_t(y) * colonnes_ + x]; }

    // The colours of the upper and lower half of a cell drawn with a space or a block
    // character; {-2, -2} for any other glyph.
    std::pair<std::int64_t, std::int64_t> moities(int x, int y) const {
        const CaseTexte& c = at(x, y);
        switch (c.glyphe) {
        case U' ':
            return {c.arriere, c.arriere};
        case U'\u2580':
            return {c.avant, c.arriere};
        case U'\u2584':
            return {c.arriere, c.avant};
        case U'\u2588':
            return {c.avant, c.avant};
        default:
            return {-2, -2};
        }
    }

    // A newline goes to the start of the next row, as in a captured pane.
    void interprete(std::string_view s) {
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
                inconnues.push_back(std::string(1, char(o)));
                ++i;
            } else {
                i = caractere(s, i);
            }
        }
    }

    std::vector<std::string> inconnues; // sequences or bytes this terminal does not know
    int couleurs_inutiles = 0;
    int deplacements_inutiles = 0;
    int deplacements = 0;
    int sequences_couleur = 0;

  private:
    std::size_t sequence(std::string_view s, std::size_t i) {
        if (i >= s.size() || s[i] != '[') {
            inconnues.push_back("ESC " + std::string(s.substr(i, 1)));
            return i + 1;
        }
        std::size_t debut = ++i;
        while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
        if (i >= s.size()) {
            inconnues.push_back("cut CSI");
            return i;
        }
        std::string params(s.substr(debut, i - debut));
        char fin = s[i];
        if (!params.empty() && params[0] == '?') return i + 1; // modes: not this grid's concern
        std::vector<long> p;
        std::size_t k = 0;
        while (k <= params.size()) {
            std::size_t f = params.find(';', k);
            if (f == std::string::npos) f = params.size();
            p.push_back(f > k ? std::stol(params.substr(k, f - k)) : -1);
            k = f + 1;
        }
        auto arg = [&](std::size_t n, long defaut) {
            return n < p.size() && p[n] > 0 ? p[n] : defaut;
        };
        switch (fin) {
        case 'H': {
            int y = int(arg(0, 1)) - 1, x = int(arg(1, 1)) - 1;
            ++deplacements;
            if (x == x_ && y == y_) ++deplacements_inutiles;
            x_ = x;
            y_ = y;
            break;
        }
        case 'C':
            ++deplacements;
            x_ = std::min(colonnes_ - 1, x_ + int(arg(0, 1)));
            break;
        case 'J':
            if (arg(0, 0) == 2)
                for (auto& c : cases_) c = {U' ', -1, arriere_};
            else
                inconnues.push_back("CSI " + params + "J");
            break;
        case 'm':
            sgr(p);
            break;
        default:
            inconnues.push_back("CSI " + params + fin);
        }
        return i + 1;
    }

    void sgr(const std::vector<long>& p) {
        ++sequences_couleur;
        auto pose = [&](std::int64_t& o, std::int64_t v) {
            if (o == v) ++couleurs_inutiles;
            o = v;
        };
        for (std::size_t n = 0; n < p.size(); ++n) {
            long v = p[n] < 0 ? 0 : p[n];
            if (v == 0) {
                avant_ = arriere_ = -1;
            } else if (v == 39) {
                avant_ = -1;
            } else if (v == 49) {
                arriere_ = -1;
            } else if ((v == 38 || v == 48) && n + 2 < p.size() && p[n + 1] == 5) {
                pose(v == 38 ? avant_ : arriere_, p[n + 2]);
                n += 2;
            } else if ((v == 38 || v == 48) && n + 4 < p.size() && p[n + 1] == 2) {
                pose(v == 38 ? avant_ : arriere_, p[n + 2] << 16 | p[n + 3] << 8 | p[n + 4]);
                n += 4;
            } else {
                inconnues.push_back("SGR " + std::to_string(v));
            }
        }
    }

    std::size_t caractere(std::string_view s, std::size_t i) {
        unsigned char o = static_cast<unsigned char>(s[i]);
        int n = o < 0x80 ? 1 : o < 0xE0 ? 2 : o < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? o : o & (0x3F >> (n - 1));
        for (int k = 1; k < n && i + std::size_t(k) < s.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(s[i + std::size_t(k)]) & 0x3F);
        // A character after the last column goes to the next row, as a terminal wraps.
        if (x_ >= colonnes_) {
            x_ = 0;
            ++y_;
        }
        if (y_ >= 0 && y_ < lignes_ && x_ >= 0)
            cases_[std::size_t(y_) * colonnes_ + x_] = {c, avant_, arriere_};
        else
            inconnues.push_back("character off the screen");
        ++x_;
        return i + std::size_t(n);
    }

    int colonnes_, lignes_;
    std::vector<CaseTexte> cases_;
    int x_ = 0, y_ = 0;
    std::int64_t avant_ = -1, arriere_ = -1;
};

} // namespace essai
