#include "raster/poly.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "display/virtuel.h"

namespace cubes {

TScan scanline[200];
std::uint16_t miny;
std::uint16_t maxy;

namespace {

// The row fill as written, for spans cut to the frame. Kept apart from the cut below: knowing
// the span's bound, the compiler would trade the library's block fill for a string instruction
// that starts slowly on the short runs of a face.
void remplit(std::int16_t x1, std::int16_t x2, std::int16_t y, std::uint8_t coul) {
    if (x2 <= x1) return;
    std::memset(virtuel + (y << 8) + (y << 6) + x1, coul, std::size_t(x2 - x1));
}

} // namespace

// A span outside the frame is cut to it, so that no caller can write past the frame's bytes.
void hline(std::int16_t x1, std::int16_t x2, std::int16_t y, std::uint8_t coul) {
    if (y < 0 || y >= hauteur_ecran) return;
    if (x1 < 0) x1 = 0;
    if (x2 > largeur_ecran) x2 = largeur_ecran;
    remplit(x1, x2, y, coul);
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

void note(int y, double x) {
    if (scanline[y].gauche > x) scanline[y].gauche = tronque(x, INT32_MAX);
    if (scanline[y].droite < x) scanline[y].droite = tronque(x, INT32_MAX);
}

// The edge walk for ends anywhere, NaN and infinities included: the edge is walked from its own
// top row, so its x carries the same accumulated error as on an unbounded table, but only rows
// inside the table are recorded. An edge starting farther up than any 16-bit row is taken up at
// the table's top row with its x computed there.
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

// Ends the table and the conversions of the walk as written can take: rows whole, so that two
// distinct ones are a row apart and the slope stays within the x range.
bool dans_table(float x1, float y1, float x2, float y2) {
    auto x_sur = [](float x) { return x >= -32768.0f && x <= 32767.0f; };
    auto y_sur = [](float y) {
        return y >= 0.0f && y <= float(hauteur_ecran) && y == float(int(y));
    };
    return x_sur(x1) && x_sur(x2) && y_sur(y1) && y_sur(y2);
}

} // namespace

void scan(float x1, float y1, float x2, float y2) {
    if (!dans_table(x1, y1, x2, y2)) {
        Bornes b;
        scan_borne(x1, y1, x2, y2, b);
        if (b.haut > b.bas) return;
        miny = std::uint16_t(std::min<int>(miny, std::clamp(b.haut, 0, hauteur_ecran)));
        maxy = std::uint16_t(std::max<int>(maxy, std::clamp(b.bas, 0, hauteur_ecran)));
        return;
    }
    if (y1 == y2) return;
    if (y1 > y2) {
        Swap(y1, y2);
        Swap(x1, x2);
    }
    double Xinc = (double(x2) - double(x1)) / (double(y2) - double(y1));
    double x = double(x1) + Xinc;
    if (miny > y1) miny = std::uint16_t(int(y1));
    if (maxy < y2) maxy = std::uint16_t(int(y2));
    // The ends are whole rows here, so the row is below y2 exactly when it is below the row of
    // y2, and the test on every row stays in integers.
    std::int16_t bas = std::int16_t(y2);
    for (std::int16_t y = std::int16_t(y1); y < bas; y++) {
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

// One edge of a side of the polygon, made ready as scan makes it: its x on its first row, its
// step, and the row below its last.
struct _cote {
    double x;
    double Xinc;
    std::int16_t bas;
};

// The edge from its upper end haut down to its lower end bas, the two on different rows.
void prepare_cote(const _2D& haut, const _2D& bas, _cote& c) {
    float x1 = haut.x, y1 = haut.y, x2 = bas.x, y2 = bas.y;
    c.Xinc = (double(x2) - double(x1)) / (double(y2) - double(y1));
    c.x = double(x1) + c.Xinc;
    c.bas = bas.y;
}

std::int16_t suivant(std::int16_t i, std::int16_t nbcotes) {
    return std::int16_t(i + 1 < nbcotes ? i + 1 : 0);
}

std::int16_t precedent(std::int16_t i, std::int16_t nbcotes) {
    return std::int16_t(i > 0 ? i - 1 : nbcotes - 1);
}

// True when the outline runs down from its first topmost point haut to a point bas and back up
// to haut, never the other way: it is then two sides from haut to bas, and each row between them
// is crossed by one edge of each side, the horizontal edges crossing none.
bool deux_cotes(const _2D* l, std::int16_t nbcotes, std::int16_t& haut, std::int16_t& bas) {
    haut = 0;
    for (std::int16_t i = 1; i < nbcotes; i++)
        if (l[i].y < l[haut].y) haut = i;
    std::int16_t i = haut;
    while (suivant(i, nbcotes) != haut && l[suivant(i, nbcotes)].y >= l[i].y)
        i = suivant(i, nbcotes);
    bas = i;
    while (i != haut && l[suivant(i, nbcotes)].y <= l[i].y) i = suivant(i, nbcotes);
    return i == haut;
}

// The edge walk for a polygon of two sides in the frame. Each edge is walked from its upper end
// down with its own additions, as scan walks it, so it records the same x on each row; but the
// two sides are walked together, one row of each at a time, so that the additions of one side
// need not wait for those of the other (the compiler may even make the two one). Each row gets
// the two x that cross it, side a's as gauche and side b's as droite, whichever is smaller: the
// fill puts them in order. Then the row holds what scan leaves there, as the reset values lie
// beyond every x in the frame. Side a follows the outline backwards from the top: on the faces a
// cube shows, which all turn the same way on the screen, it is the left side, and the fill finds
// their spans in order.
void parcourt_cotes(const _2D* l, std::int16_t nbcotes, std::int16_t haut, std::int16_t bas) {
    std::int16_t y = l[haut].y;
    std::int16_t fin = l[bas].y;
    miny = std::uint16_t(y);
    maxy = std::uint16_t(fin);
    std::int16_t ia = haut, ib = haut; // the upper ends of the edges in hand on each side
    _cote a = {0.0, 0.0, y}, b = {0.0, 0.0, y};
    while (y < fin) {
        while (a.bas == y) {
            std::int16_t j = precedent(ia, nbcotes);
            if (l[j].y > l[ia].y) prepare_cote(l[ia], l[j], a);
            ia = j;
        }
        while (b.bas == y) {
            std::int16_t j = suivant(ib, nbcotes);
            if (l[j].y > l[ib].y) prepare_cote(l[ib], l[j], b);
            ib = j;
        }
        std::int16_t jusque = a.bas < b.bas ? a.bas : b.bas;
        double xa = a.x, xb = b.x;
        for (; y < jusque; y++) {
            scanline[y].gauche = std::int32_t(xa);
            xa = xa + a.Xinc;
            scanline[y].droite = std::int32_t(xb);
            xb = xb + b.Xinc;
        }
        a.x = xa;
        b.x = xb;
    }
}

// The span table as every polygon starts it: each row 32000, -32000.
struct _table {
    TScan lignes[200];
};
constexpr _table vierge = [] {
    _table t{};
    for (TScan& s : t.lignes) s = {32000, -32000};
    return t;
}();

// The whole table is reset for every polygon, whatever its height, by one block copy of the
// reset rows: where each row's two stores would cost a loop of their own (four instructions a row
// on a 386), the copy moves a doubleword a repetition.
void reinitialise() {
    miny = 200;
    maxy = 0;
    std::memcpy(scanline, vierge.lignes, sizeof scanline);
}

bool dans_bornes(const _2D* points, int n) {
    for (int i = 0; i < n; i++)
        if (points[i].x < 0 || points[i].x > largeur_ecran || points[i].y < 0 ||
            points[i].y > hauteur_ecran)
            return false;
    return true;
}

// The polygon with a point beyond the frame, filled as the unbounded table would fill it, on
// the rows and columns inside the frame.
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

} // namespace

void dessine_poly(_2D* listesommet, std::int16_t nbcotes, std::uint8_t coul) {
    reinitialise();
    // With no point, the only edge would join the first point to itself: nothing to fill.
    if (nbcotes < 1) return;
    if (!dans_bornes(listesommet, nbcotes)) {
        poly_hors_cadre(listesommet, nbcotes, coul);
        return;
    }
    std::int16_t haut, bas;
    if (deux_cotes(listesommet, nbcotes, haut, bas)) {
        if (listesommet[bas].y == listesommet[haut].y) return; // every point on one row
        parcourt_cotes(listesommet, nbcotes, haut, bas);
    } else {
        _2D* ptrcour = listesommet;
        _2D* ptrsuiv = listesommet + 1;
        for (std::int16_t i = 1; i < nbcotes; i++) {
            scan(ptrcour->x, ptrcour->y, ptrsuiv->x, ptrsuiv->y);
            ptrcour++;
            ptrsuiv++;
        }
        ptrsuiv = listesommet;
        scan(ptrcour->x, ptrcour->y, ptrsuiv->x, ptrsuiv->y);
    }
    // The frame's address is read once for the polygon: a byte stored could, for all the
    // compiler knows, be the pointer itself. The rows and their ends lie in 0..320 for a polygon
    // in the frame; counted without sign they make a row's address without a widening each time.
    std::uint8_t* const image = virtuel;
    std::size_t fin = maxy;
    for (std::size_t y = miny; y < fin; y++) {
        std::size_t g = std::size_t(scanline[y].gauche), d = std::size_t(scanline[y].droite);
        std::uint8_t* rang = image + (y << 8) + (y << 6);
        if (d > g) {
            std::memset(rang + g, coul, d - g);
        } else if (g > d) { // the sides walked together, the right one listed first
            scanline[y].gauche = std::int32_t(d);
            scanline[y].droite = std::int32_t(g);
            std::memset(rang + d, coul, g - d);
        }
    }
}

} // namespace cubes
