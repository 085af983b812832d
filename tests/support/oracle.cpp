#include "tests/support/oracle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace essai {

namespace {
constexpr int largeur = 320;
constexpr int hauteur = 200;
constexpr std::size_t taille = std::size_t(largeur) * hauteur;
} // namespace

ImageGardee::ImageGardee() : octets_(taille + 2 * garde) {}

void ImageGardee::prepare(std::uint8_t fond, std::uint8_t coul) {
    valeur_garde_ = std::uint8_t(~coul);
    std::memset(octets_.data(), valeur_garde_, garde);
    std::memset(octets_.data() + garde, fond, taille);
    std::memset(octets_.data() + garde + taille, valeur_garde_, garde);
}

namespace {
bool egaux(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    return std::memcmp(a, b, n) == 0;
}

// Every byte of the zone holds v: the first does, and each equals the next.
bool uniforme(const std::uint8_t* zone, std::size_t n, std::uint8_t v) {
    return zone[0] == v && egaux(zone, zone + 1, n - 1);
}
} // namespace

bool ImageGardee::gardes_intactes() const {
    return uniforme(octets_.data(), garde, valeur_garde_) &&
           uniforme(octets_.data() + garde + taille, garde, valeur_garde_);
}

long ImageGardee::difference(const ImageGardee& autre) const {
    if (egaux(octets_.data(), autre.octets_.data(), octets_.size())) return -1;
    auto p = std::mismatch(octets_.begin(), octets_.end(), autre.octets_.begin());
    return long(p.first - octets_.begin()) - long(garde);
}

void ligne_telle_quelle(std::uint8_t* image, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                        std::int16_t y2, std::uint8_t coul) {
    std::uint16_t offset = std::uint16_t((y1 << 8) + (y1 << 6) + x1);
    std::int16_t ydiff = std::int16_t(y2 - y1), xdiff, x_chan, y_chan, deviation = 0;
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
    if (xdiff > ydiff) {
        std::int16_t longueur = std::int16_t(xdiff + 1);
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
        std::int16_t longueur = std::int16_t(ydiff + 1);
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

// The unbounded canvas: rows of 2^17 bytes, its origin far enough in that every 16-bit point
// has a non-negative offset. Only the window at (0, 0) of 320x200 is materialised.
constexpr std::int64_t pas_canevas = std::int64_t(1) << 17;
constexpr std::int64_t marge_canevas = std::int64_t(1) << 16;

std::int64_t offset_canevas(int x, int y) {
    return (std::int64_t(y) + marge_canevas) * pas_canevas + (std::int64_t(x) + marge_canevas);
}

void pose(std::uint8_t* image, std::int64_t offset, std::uint8_t coul) {
    std::int64_t x = offset % pas_canevas - marge_canevas;
    std::int64_t y = offset / pas_canevas - marge_canevas;
    if (x >= 0 && x < largeur && y >= 0 && y < hauteur) image[y * largeur + x] = coul;
}

} // namespace

void ligne_sans_bord(std::uint8_t* image, int x1, int y1, int x2, int y2, std::uint8_t coul) {
    std::int64_t offset = offset_canevas(x1, y1);
    std::int64_t ydiff = std::int64_t(y2) - y1, xdiff = std::int64_t(x2) - x1, deviation = 0;
    std::int64_t y_chan = pas_canevas, x_chan = 1;
    if (ydiff < 0) ydiff = -ydiff, y_chan = -pas_canevas;
    if (xdiff < 0) xdiff = -xdiff, x_chan = -1;
    if (xdiff > ydiff) {
        for (std::int64_t i = 0; i < xdiff + 1; i++) {
            pose(image, offset, coul);
            offset += x_chan;
            deviation += ydiff;
            if (deviation > xdiff) deviation -= xdiff, offset += y_chan;
        }
    } else {
        for (std::int64_t i = 0; i < ydiff + 1; i++) {
            pose(image, offset, coul);
            offset += y_chan;
            deviation += xdiff;
            if (deviation > 0) deviation -= ydiff, offset += x_chan;
        }
    }
}

bool ligne_dans_cadre(int x1, int y1, int x2, int y2) {
    auto dedans = [](int x, int y) { return x >= 0 && x < largeur && y >= 0 && y < hauteur; };
    return dedans(x1, y1) && dedans(x2, y2);
}

bool poly_dans_cadre(const cubes::_2D* points, int nbcotes) {
    for (int i = 0; i < nbcotes; i++)
        if (points[i].x < 0 || points[i].x > largeur || points[i].y < 0 || points[i].y > hauteur)
            return false;
    return true;
}

namespace {

struct Span {
    std::int32_t gauche, droite;
};

Span table_telle_quelle[200];
std::uint16_t miny_tel_quel, maxy_tel_quel;

void scan_tel_quel(float x1, float y1, float x2, float y2) {
    if (y1 == y2) return;
    if (y1 > y2) std::swap(y1, y2), std::swap(x1, x2);
    double Xinc = (double(x2) - double(x1)) / (double(y2) - double(y1));
    double x = double(x1) + Xinc;
    if (miny_tel_quel > y1) miny_tel_quel = std::uint16_t(y1);
    if (maxy_tel_quel < y2) maxy_tel_quel = std::uint16_t(y2);
    for (std::int16_t y = std::int16_t(y1); y < y2; y++) {
        if (table_telle_quelle[y].gauche > x) table_telle_quelle[y].gauche = std::int32_t(x);
        if (table_telle_quelle[y].droite < x) table_telle_quelle[y].droite = std::int32_t(x);
        x = x + Xinc;
    }
}

} // namespace

void poly_tel_quel(std::uint8_t* image, const cubes::_2D* points, int nbcotes, std::uint8_t coul) {
    miny_tel_quel = 200;
    maxy_tel_quel = 0;
    for (auto& s : table_telle_quelle) s = {32000, -32000};
    if (nbcotes < 1) return; // the closing edge of a lone first point is horizontal
    for (int i = 1; i < nbcotes; i++)
        scan_tel_quel(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    scan_tel_quel(points[nbcotes - 1].x, points[nbcotes - 1].y, points[0].x, points[0].y);
    for (std::uint16_t y = miny_tel_quel; y < maxy_tel_quel; y++) {
        std::int16_t x1 = std::int16_t(table_telle_quelle[y].gauche);
        std::int16_t x2 = std::int16_t(table_telle_quelle[y].droite);
        if (x2 > x1) std::memset(image + (y << 8) + (y << 6) + x1, coul, std::size_t(x2 - x1));
    }
}

namespace {

// One entry for every row from -32768 to 32767 and the reset bounds beyond.
constexpr int premiere_ligne = -32768;
Span table_sans_bord[65536 + 201];
int miny_sans_bord, maxy_sans_bord;

Span& rangee(int y) { return table_sans_bord[y - premiere_ligne]; }

void scan_sans_bord(float x1, float y1, float x2, float y2) {
    if (y1 == y2) return;
    if (y1 > y2) std::swap(y1, y2), std::swap(x1, x2);
    double Xinc = (double(x2) - double(x1)) / (double(y2) - double(y1));
    double x = double(x1) + Xinc;
    if (miny_sans_bord > y1) miny_sans_bord = int(y1);
    if (maxy_sans_bord < y2) maxy_sans_bord = int(y2);
    for (int y = int(y1); y < y2; y++) {
        if (rangee(y).gauche > x) rangee(y).gauche = std::int32_t(x);
        if (rangee(y).droite < x) rangee(y).droite = std::int32_t(x);
        x = x + Xinc;
    }
}

} // namespace

void poly_sans_bord(std::uint8_t* image, const cubes::_2D* points, int nbcotes, std::uint8_t coul) {
    miny_sans_bord = 200;
    maxy_sans_bord = 0;
    if (nbcotes < 1) return;
    // Only the rows the fill can visit need their reset values.
    int haut = 200, bas = 0;
    for (int i = 0; i < nbcotes; i++) haut = std::min<int>(haut, points[i].y);
    for (int i = 0; i < nbcotes; i++) bas = std::max<int>(bas, points[i].y);
    for (int y = haut; y <= bas; y++) rangee(y) = {32000, -32000};
    for (int i = 1; i < nbcotes; i++)
        scan_sans_bord(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    scan_sans_bord(points[nbcotes - 1].x, points[nbcotes - 1].y, points[0].x, points[0].y);
    // Each row's run on the canvas, as much of it as the window shows.
    for (int y = std::max(miny_sans_bord, 0); y < std::min(maxy_sans_bord, hauteur); y++) {
        int debut = std::max(rangee(y).gauche, 0), fin = std::min(rangee(y).droite, largeur);
        if (fin > debut) std::memset(image + y * largeur + debut, coul, std::size_t(fin - debut));
    }
}

cubes::_3D monde_tel_quel(const cubes::_3D& l, const float m[4][4]) {
    double x = l.x, y = l.y, z = l.z;
    cubes::_3D w;
    w.x = float(((x * double(m[0][0]) + y * double(m[1][0])) + z * double(m[2][0])) +
                double(m[3][0]));
    w.y = float(((x * double(m[0][1]) + y * double(m[1][1])) + z * double(m[2][1])) +
                double(m[3][1]));
    w.z = float(((x * double(m[0][2]) + y * double(m[1][2])) + z * double(m[2][2])) +
                double(m[3][2]));
    return w;
}

std::int16_t coordonnee_attendue(double v) {
    if (std::isnan(v)) return 0;
    double t = std::trunc(v);
    if (t > 32767.0) return 32767;
    if (t < -32768.0) return -32768;
    return std::int16_t(t);
}

void projection_telle_quelle(cubes::_sommet& s) {
    if (s.monde.z == 0.0f) s.monde.z = 1.0f;
    double k = double(200.0f) / double(s.monde.z);
    s.ecran.x = coordonnee_attendue(double(s.monde.x) * k + double(160.0f));
    s.ecran.y = coordonnee_attendue(double(s.monde.y) * k + double(100.0f));
}

bool meme_float(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace essai
