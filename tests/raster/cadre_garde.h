// A frame for drawing tests: the 64000 bytes that virtuel points to lie in the middle of a larger
// block whose guard bytes a drawing must never touch, and the frame starts from a known
// background so that any byte written beyond what was expected shows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "display/virtuel.h"

namespace essai {

class CadreGarde {
  public:
    // Wide enough for a 16-bit offset that ran off either end of the frame.
    static constexpr int garde = 70000;

    explicit CadreGarde(std::uint8_t fond = 0) : octets_(cubes::taille_ecran + 2 * garde) {
        for (std::size_t i = 0; i < octets_.size(); i++) octets_[i] = motif(i);
        std::fill_n(cadre(), cubes::taille_ecran, fond);
        avant_ = cubes::virtuel;
        cubes::virtuel = cadre();
    }
    ~CadreGarde() { cubes::virtuel = avant_; }
    CadreGarde(const CadreGarde&) = delete;
    CadreGarde& operator=(const CadreGarde&) = delete;

    std::uint8_t* cadre() { return octets_.data() + garde; }
    const std::uint8_t* cadre() const { return octets_.data() + garde; }
    std::uint8_t pixel(int x, int y) const { return cadre()[y * cubes::largeur_ecran + x]; }
    void remplit(std::uint8_t fond) { std::fill_n(cadre(), cubes::taille_ecran, fond); }

    bool gardes_intactes() const {
        for (std::size_t i = 0; i < std::size_t(garde); i++)
            if (octets_[i] != motif(i)) return false;
        for (std::size_t i = garde + cubes::taille_ecran; i < octets_.size(); i++)
            if (octets_[i] != motif(i)) return false;
        return true;
    }

    // Number of frame bytes that differ from fond.
    int compte_autres(std::uint8_t fond) const {
        return int(std::count_if(cadre(), cadre() + cubes::taille_ecran,
                                 [fond](std::uint8_t o) { return o != fond; }));
    }

  private:
    // Not constant, so that a shifted or repeated write cannot hide in it.
    static std::uint8_t motif(std::size_t i) { return std::uint8_t((i * 131 + 7) % 251); }

    std::vector<std::uint8_t> octets_;
    std::uint8_t* avant_ = nullptr;
};

using Pixel = std::pair<int, int>;

// The pixels of a line, in drawing order, from their closed form rather than from the walk:
// along x, pixel k is in column x1 + k*sx and row y1 + sy*r, r = 0 while k*ydiff <= xdiff and
// ceil(k*ydiff/xdiff) - 1 after; along y (ties included), pixel k is in row y1 + k*sy and
// column x1 + sx*ceil(k*xdiff/ydiff).
inline std::vector<Pixel> pixels_de_ligne(int x1, int y1, int x2, int y2) {
    auto plafond = [](std::int64_t n, std::int64_t d) { return (n + d - 1) / d; };
    std::int64_t xdiff = std::abs(x2 - x1), ydiff = std::abs(y2 - y1);
    int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    std::vector<Pixel> pixels;
    if (xdiff > ydiff) {
        for (std::int64_t k = 0; k <= xdiff; k++) {
            std::int64_t r = k * ydiff <= xdiff ? 0 : plafond(k * ydiff, xdiff) - 1;
            pixels.emplace_back(x1 + int(k) * sx, y1 + int(r) * sy);
        }
    } else {
        for (std::int64_t k = 0; k <= ydiff; k++) {
            std::int64_t c = ydiff == 0 ? 0 : plafond(k * xdiff, ydiff);
            pixels.emplace_back(x1 + int(c) * sx, y1 + int(k) * sy);
        }
    }
    return pixels;
}

inline bool dans_cadre(int x, int y) {
    return x >= 0 && x < cubes::largeur_ecran && y >= 0 && y < cubes::hauteur_ecran;
}

// A canvas with a wide margin around the frame, for the walks written out in the tests: what
// the frame must show of a figure that leaves it is the canvas's middle.
constexpr int marge = 400;
constexpr int largeur_toile = cubes::largeur_ecran + 2 * marge;
constexpr int hauteur_toile = cubes::hauteur_ecran + 2 * marge;

inline std::vector<std::uint8_t> vue_du_cadre(const std::vector<std::uint8_t>& toile) {
    std::vector<std::uint8_t> vue(cubes::taille_ecran);
    for (int y = 0; y < cubes::hauteur_ecran; y++)
        std::copy_n(&toile[std::size_t(y + marge) * largeur_toile + marge], cubes::largeur_ecran,
                    &vue[std::size_t(y) * cubes::largeur_ecran]);
    return vue;
}

} // namespace essai
