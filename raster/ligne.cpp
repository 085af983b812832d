#include "raster/ligne.h"

#include "display/virtuel.h"

namespace cubes {
namespace {

bool dans_ecran(int x, int y) { return x >= 0 && x < largeur_ecran && y >= 0 && y < hauteur_ecran; }

// The same walk with an end point off the frame: it runs on wide integers, follows the column
// and row of every pixel, and stores only those that fall inside.
void ligne_hors_cadre(int x1, int y1, int x2, int y2, std::uint8_t coul) {
    int ydiff = y2 - y1, sy = 1;
    if (ydiff < 0) ydiff = -ydiff, sy = -1;
    int xdiff = x2 - x1, sx = 1;
    if (xdiff < 0) xdiff = -xdiff, sx = -1;
    int x = x1, y = y1, deviation = 0;
    if (xdiff > ydiff) {
        for (int i = 0; i <= xdiff; i++) {
            if (dans_ecran(x, y)) virtuel[y * largeur_ecran + x] = coul;
            x += sx;
            deviation += ydiff;
            if (deviation > xdiff) deviation -= xdiff, y += sy;
        }
    } else {
        for (int i = 0; i <= ydiff; i++) {
            if (dans_ecran(x, y)) virtuel[y * largeur_ecran + x] = coul;
            y += sy;
            deviation += xdiff;
            if (deviation > 0) deviation -= ydiff, x += sx;
        }
    }
}

} // namespace

void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint8_t coul) {
    if (!dans_ecran(x1, y1) || !dans_ecran(x2, y2)) {
        ligne_hors_cadre(x1, y1, x2, y2, coul);
        return;
    }
    std::uint16_t offset = std::uint16_t((y1 << 8) + (y1 << 6) + x1);
    std::int16_t xdiff, ydiff, x_chan, y_chan, longueur;
    std::int16_t deviation = 0;

    ydiff = std::int16_t(y2 - y1);
    if (ydiff < 0) {
        ydiff = std::int16_t(-ydiff);
        y_chan = -320;
    } else {
        y_chan = 320;
    }
    xdiff = std::int16_t(x2 - x1);
    if (xdiff < 0) {
        xdiff = std::int16_t(-xdiff);
        x_chan = -1;
    } else {
        x_chan = 1;
    }

    // The frame's address is held for the whole walk: a byte stored through it could, for all
    // the compiler knows, be the pointer itself, which it would then read again at every pixel.
    std::uint8_t* const image = virtuel;
    if (xdiff > ydiff) {
        longueur = std::int16_t(xdiff + 1);
        for (std::int16_t i = 0; i < longueur; i++) {
            image[offset] = coul;
            offset = std::uint16_t(offset + x_chan);
            deviation = std::int16_t(deviation + ydiff);
            if (deviation > xdiff) {
                deviation = std::int16_t(deviation - xdiff);
                offset = std::uint16_t(offset + y_chan);
            }
        }
    } else {
        longueur = std::int16_t(ydiff + 1);
        for (std::int16_t i = 0; i < longueur; i++) {
            image[offset] = coul;
            offset = std::uint16_t(offset + y_chan);
            deviation = std::int16_t(deviation + xdiff);
            if (deviation > 0) {
                deviation = std::int16_t(deviation - ydiff);
                offset = std::uint16_t(offset + x_chan);
            }
        }
    }
}

namespace {

// One line made ready for a walk without jumps: the byte its next pixel goes to, its error term,
// and, for the walk along its longer axis, the step along it, the step across, the shorter and
// the longer difference and the threshold the error term is tested against, as line's walk has
// them; and the pixels it has left.
struct _trait {
    int offset;
    int deviation;
    int pas, travers;
    int petit, grand, seuil;
    int longueur;
};

// As line sets out: walked along x when xdiff > ydiff, the error term past its threshold when
// deviation + ydiff > xdiff, that is deviation > xdiff - ydiff; else along y, past it when
// deviation + xdiff > 0.
void prepare_trait(int x1, int y1, int x2, int y2, _trait& t) {
    int xdiff = x2 - x1, ydiff = y2 - y1;
    int x_chan = xdiff < 0 ? -1 : 1, y_chan = ydiff < 0 ? -320 : 320;
    if (xdiff < 0) xdiff = -xdiff;
    if (ydiff < 0) ydiff = -ydiff;
    t.offset = (y1 << 8) + (y1 << 6) + x1;
    t.deviation = 0;
    if (xdiff > ydiff) {
        t.pas = x_chan, t.travers = y_chan, t.petit = ydiff, t.grand = xdiff;
        t.seuil = xdiff - ydiff;
    } else {
        t.pas = y_chan, t.travers = x_chan, t.petit = xdiff, t.grand = ydiff;
        t.seuil = -xdiff;
    }
    t.longueur = t.grand + 1;
}

// The rest of a line's walk, one pixel after the other. Where line's walk jumps on its test, the
// test's outcome is taken as a mask, all ones past the threshold: the error term then gives back
// the longer difference and the offset steps across as well.
void parcourt_trait(const _trait& t, int n, std::uint8_t* image, std::uint8_t coul) {
    int offset = t.offset, deviation = t.deviation;
    for (int i = 0; i < n; i++) {
        image[offset] = coul;
        int saut = (t.seuil - deviation) >> 31;
        deviation = deviation + t.petit - (t.grand & saut);
        offset = offset + t.pas + (t.travers & saut);
    }
}

} // namespace

// Two lines walked side by side, one pixel of each at a time, each with its own error term. On
// the edges of a turning cube the test of a walk that jumps goes either way, and a wrong guess
// costs more than the longer sum of a walk without jumps, once two lines share the wait. Both are
// of one colour, so that where they meet the frame holds it whichever is written first.
void deux_lignes(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::int16_t x3, std::int16_t y3, std::int16_t x4, std::int16_t y4,
                 std::uint8_t coul) {
    if (!dans_ecran(x1, y1) || !dans_ecran(x2, y2) || !dans_ecran(x3, y3) || !dans_ecran(x4, y4)) {
        line(x1, y1, x2, y2, coul);
        line(x3, y3, x4, y4, coul);
        return;
    }
    _trait a, b;
    prepare_trait(x1, y1, x2, y2, a);
    prepare_trait(x3, y3, x4, y4, b);
    std::uint8_t* const image = virtuel;
    int n = a.longueur < b.longueur ? a.longueur : b.longueur;
    int offset_a = a.offset, deviation_a = 0, offset_b = b.offset, deviation_b = 0;
    for (int i = 0; i < n; i++) {
        image[offset_a] = coul;
        image[offset_b] = coul;
        int saut_a = (a.seuil - deviation_a) >> 31;
        int saut_b = (b.seuil - deviation_b) >> 31;
        deviation_a = deviation_a + a.petit - (a.grand & saut_a);
        deviation_b = deviation_b + b.petit - (b.grand & saut_b);
        offset_a = offset_a + a.pas + (a.travers & saut_a);
        offset_b = offset_b + b.pas + (b.travers & saut_b);
    }
    a.offset = offset_a, a.deviation = deviation_a, b.offset = offset_b, b.deviation = deviation_b;
    parcourt_trait(a, a.longueur - n, image, coul);
    parcourt_trait(b, b.longueur - n, image, coul);
}

} // namespace cubes
