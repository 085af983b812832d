// The polygon filler off its main path: polygons with a point beyond the frame, NaN and
// infinities and reals far beyond 16 bits among the ends of an edge, and outlines that are not
// two sides. Here each edge is walked on its own, from its upper end down, into a span table as
// if it had a row for every row an edge reaches, of which only the frame's rows are kept; and a
// row is filled only on the frame's columns. For a polygon inside the frame that is the table
// and the fill of the edge-by-edge walk itself.
#include "raster/hors_cadre.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "display/virtuel.h"
#include "raster/poly.h"

namespace cubes {

// A span outside the frame is cut to it, so that no caller can write past the frame's bytes.
void hline(std::int16_t x1, std::int16_t x2, std::int16_t y, std::uint8_t coul) {
    if (y < 0 || y >= hauteur_ecran) return;
    if (x1 < 0) x1 = 0;
    if (x2 > largeur_ecran) x2 = largeur_ecran;
    if (x2 <= x1) return;
    std::memset(virtuel + (y << 8) + (y << 6) + x1, coul, std::size_t(x2 - x1));
}

void Swap(float& x, float& y) {
    float temp = x;
    x = y;
    y = temp;
}

namespace {

// The rows an edge reached, beyond the table's 0..200 as well.
struct Bornes {
    int haut = INT_MAX;
    int bas = INT_MIN;
};

// Truncation toward zero that saturates at the given bound; a NaN gives 0.
int tronque(double v, int limite) {
    if (std::isnan(v)) return 0;
    if (v >= limite) return limite;
    if (v <= -limite) return -limite;
    return int(v);
}

// Any 16-bit row lies within this distance of the table; edges from farther away come from
// reals that no polygon of screen points holds.
constexpr int portee = 65536;

// The row's span widened to x: for a whole end, the test on x itself moves it exactly when the
// test on the truncated x would.
void note(int y, double x) {
    if (scanline[y].gauche > x) scanline[y].gauche = tronque(x, INT32_MAX);
    if (scanline[y].droite < x) scanline[y].droite = tronque(x, INT32_MAX);
}

// One edge, ends anywhere: it is walked from its own top row, so its x carries the same
// accumulated error as on an unbounded table, but only rows inside the table are recorded. An
// edge starting farther up than any 16-bit row is taken up at the table's top row with its x
// computed there.
void scan_borne(float x1, float y1, float x2, float y2, Bornes& b) {
    if (y1 == y2 || std::isnan(y1) || std::isnan(y2)) return;
    if (y1 > y2) {
        Swap(y1, y2);
        Swap(x1, x2);
    }
    double Xinc = (double(x2) - double(x1)) / (double(y2) - double(y1));
    double x = double(x1) + Xinc;
    int y = tronque(y1, INT_MAX / 2);
    b.haut = std::min(b.haut, y);
    b.bas = std::max(b.bas, tronque(y2, INT_MAX / 2));
    if (y < -portee) {
        x = double(x1) + Xinc * ((0.0 - std::trunc(double(y1))) + 1.0);
        y = 0;
    }
    for (; y < y2 && y < hauteur_ecran; y++) {
        if (y >= 0) note(y, x);
        x = x + Xinc;
    }
}

} // namespace

void scan(float x1, float y1, float x2, float y2) {
    Bornes b;
    scan_borne(x1, y1, x2, y2, b);
    if (b.haut > b.bas) return; // a horizontal edge, or a NaN row: nothing recorded
    miny = std::uint16_t(std::min<int>(miny, std::clamp(b.haut, 0, hauteur_ecran)));
    maxy = std::uint16_t(std::max<int>(maxy, std::clamp(b.bas, 0, hauteur_ecran)));
}

void poly_hors_cadre(const _2D* l, int nbcotes, std::uint8_t coul) {
    Bornes b;
    for (int i = 1; i < nbcotes; i++) scan_borne(l[i - 1].x, l[i - 1].y, l[i].x, l[i].y, b);
    scan_borne(l[nbcotes - 1].x, l[nbcotes - 1].y, l[0].x, l[0].y, b);
    if (b.haut > b.bas) return; // every edge horizontal
    int premiere = std::clamp(b.haut, 0, hauteur_ecran);
    int fin = std::clamp(b.bas, 0, hauteur_ecran);
    miny = std::uint16_t(premiere);
    maxy = std::uint16_t(std::max(fin, premiere));
    for (int y = premiere; y < fin; y++) {
        int g = std::clamp(scanline[y].gauche, 0, largeur_ecran);
        int d = std::clamp(scanline[y].droite, 0, largeur_ecran);
        hline(std::int16_t(g), std::int16_t(d), std::int16_t(y), coul);
    }
}

} // namespace cubes
