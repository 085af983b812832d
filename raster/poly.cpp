#include "raster/poly.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "display/virtuel.h"

namespace cubes {

TScan scanline[200];
std::uint16_t miny;
std::uint16_t maxy;

void hline(std::int16_t x1, std::int16_t x2, std::int16_t y, std::uint8_t coul) {
    if (x2 <= x1) return;
    std::memset(virtuel + (y << 8) + (y << 6) + x1, coul, std::size_t(x2 - x1));
}

void Swap(float& x, float& y) {
    float temp = x;
    x = y;
    y = temp;
}

void scan(float x1, float y1, float x2, float y2) {
    if (y1 == y2) return;
    if (y1 > y2) {
        Swap(y1, y2);
        Swap(x1, x2);
    }
    double Xinc = (double(x2) - double(x1)) / (double(y2) - double(y1));
    double x = double(x1) + Xinc;
    if (miny > y1) miny = std::uint16_t(int(y1));
    if (maxy < y2) maxy = std::uint16_t(int(y2));
    for (std::int16_t y = std::int16_t(y1); y < y2; y++) {
        // For a whole gauche, gauche > x holds exactly when gauche > the truncation of x (and
        // droite < x when droite < it), so the span takes the smaller and the larger without a
        // jump, which on every row would go whichever way the edge's side decides.
        std::int32_t xt = std::int32_t(x);
        scanline[y].gauche = std::min(scanline[y].gauche, xt);
        scanline[y].droite = std::max(scanline[y].droite, xt);
        x = x + Xinc;
    }
}

namespace {

void reinitialise() {
    miny = 200;
    maxy = 0;
    for (std::int16_t i = 0; i < 200; i++) {
        scanline[i].gauche = 32000;
        scanline[i].droite = -32000;
    }
}

bool dans_bornes(const _2D* points, int n) {
    for (int i = 0; i < n; i++)
        if (points[i].x < 0 || points[i].x > largeur_ecran || points[i].y < 0 ||
            points[i].y > hauteur_ecran)
            return false;
    return true;
}

// The polygon with a point beyond the frame, filled as the unbounded table would fill it:
// every edge is walked from its own top row, so its x carries the same accumulated error, but
// only rows and columns inside the frame are recorded and filled.
struct Bornes {
    int haut = INT_MAX;
    int bas = INT_MIN;
};

void scan_hors_cadre(float x1, float y1, float x2, float y2, Bornes& b) {
    if (y1 == y2) return;
    if (y1 > y2) {
        Swap(y1, y2);
        Swap(x1, x2);
    }
    double Xinc = (double(x2) - double(x1)) / (double(y2) - double(y1));
    double x = double(x1) + Xinc;
    b.haut = std::min(b.haut, int(y1));
    b.bas = std::max(b.bas, int(y2));
    for (int y = int(y1); y < y2 && y < hauteur_ecran; y++) {
        if (y >= 0) {
            if (scanline[y].gauche > x) scanline[y].gauche = std::int32_t(x);
            if (scanline[y].droite < x) scanline[y].droite = std::int32_t(x);
        }
        x = x + Xinc;
    }
}

void poly_hors_cadre(const _2D* l, int nbcotes, std::uint8_t coul) {
    Bornes b;
    for (int i = 1; i < nbcotes; i++)
        scan_hors_cadre(l[i - 1].x, l[i - 1].y, l[i].x, l[i].y, b);
    scan_hors_cadre(l[nbcotes - 1].x, l[nbcotes - 1].y, l[0].x, l[0].y, b);
    int premiere = std::clamp(b.haut, 0, hauteur_ecran);
    int fin = std::clamp(b.bas, 0, hauteur_ecran);
    miny = std::uint16_t(premiere);
    maxy = std::uint16_t(std::max(fin, premiere));
    for (int y = premiere; y < fin; y++) {
        int g = std::max(scanline[y].gauche, 0);
        int d = std::min(scanline[y].droite, largeur_ecran);
        if (d > g) std::memset(virtuel + y * largeur_ecran + g, coul, std::size_t(d - g));
    }
}

} // namespace

void dessine_poly(_2D* listesommet, std::int16_t nbcotes, std::uint8_t coul) {
    reinitialise();
    // With no point, the only edge would join the first point to itself: nothing to fill.
    if (nbcotes < 1) return;
    if (!dans_bornes(listesommet, nbcotes)) {
        poly_hors_cadre(listesommet, nbcotes, coul);
        return;
    }
    _2D* ptrcour = listesommet;
    _2D* ptrsuiv = listesommet + 1;
    for (std::int16_t i = 1; i < nbcotes; i++) {
        scan(ptrcour->x, ptrcour->y, ptrsuiv->x, ptrsuiv->y);
        ptrcour++;
        ptrsuiv++;
    }
    ptrsuiv = listesommet;
    scan(ptrcour->x, ptrcour->y, ptrsuiv->x, ptrsuiv->y);
    for (std::uint16_t y = miny; y < maxy; y++)
        hline(std::int16_t(scanline[y].gauche), std::int16_t(scanline[y].droite), std::int16_t(y),
              coul);
}

} // namespace cubes
