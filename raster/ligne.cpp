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

    // The walk itself runs on the machine's own word, with the pixel's address in the frame for
    // its offset: with both end points inside the frame no value leaves 16 bits and the offset
    // never wraps, so each byte written is the one the 16-bit walk reaches. The frame's address is
    // read once: a byte stored through it could, for all the compiler knows, be the pointer
    // itself. Along x the deviation is carried less xdiff (reste = deviation - xdiff), so that the
    // row changes when it is above zero, as the deviation is above xdiff: one addition and its
    // sign a pixel, as along y, where the deviation itself (ecart) is held to zero.
    std::uint8_t* pixel = virtuel + offset;
    if (xdiff > ydiff) {
        longueur = std::int16_t(xdiff + 1);
        int reste = deviation - xdiff;
        for (int n = longueur; n != 0; n--) {
            *pixel = coul;
            pixel += x_chan;
            reste += ydiff;
            if (reste > 0) [[unlikely]] {
                reste -= xdiff;
                pixel += y_chan;
            }
        }
    } else {
        longueur = std::int16_t(ydiff + 1);
        int ecart = deviation;
        for (int n = longueur; n != 0; n--) {
            *pixel = coul;
            pixel += y_chan;
            ecart += xdiff;
            if (ecart > 0) [[unlikely]] {
                ecart -= ydiff;
                pixel += x_chan;
            }
        }
    }
}

} // namespace cubes
