#include "platform/window/echelle.h"

#include <algorithm>

namespace pc {
namespace {

// The source index of each of n destination pixels, and the first destination pixel of each
// source pixel. Unsigned 32-bit arithmetic, as the renderer does it; the last position stays
// below the source size in 16.16, so every index is in the picture.
void prepare_axe(int source, int n, std::vector<std::uint16_t>& vers, int* premiere) {
    vers.assign(std::size_t(std::max(n, 0)), 0);
    if (n > 0) {
        std::uint32_t pas = (std::uint32_t(source) << 16) / std::uint32_t(n);
        std::uint32_t position = pas / 2;
        for (int d = 0; d < n; ++d, position += pas)
            vers[std::size_t(d)] = std::uint16_t(position >> 16);
    }
    int d = 0;
    for (int s = 0; s <= source; ++s) {
        while (d < n && vers[std::size_t(d)] < s) ++d;
        premiere[s] = d;
    }
}

} // namespace

void prepare_echelle(Echelle& e, const Cadre& cadre) {
    e.cadre = cadre;
    prepare_axe(largeur_image, cadre.largeur, e.colonne, e.premiere_colonne.data());
    prepare_axe(hauteur_image, cadre.hauteur, e.ligne, e.premiere_ligne.data());
}

Zone zone_changee(const std::uint8_t* avant, const std::uint8_t* apres) {
    Zone z{largeur_image, hauteur_image, 0, 0};
    for (int y = 0; y < hauteur_image; ++y) {
        const std::uint8_t* a = avant + y * largeur_image;
        const std::uint8_t* b = apres + y * largeur_image;
        if (std::memcmp(a, b, largeur_image) == 0) continue;
        int g = 0, d = largeur_image;
        while (a[g] == b[g]) ++g;
        while (a[d - 1] == b[d - 1]) --d;
        z.gauche = std::min(z.gauche, g);
        z.droite = std::max(z.droite, d);
        z.haut = std::min(z.haut, y);
        z.bas = y + 1;
    }
    return z;
}

Cadre zone_fenetre(const Echelle& e, const Zone& z) {
    if (est_vide(z)) return {e.cadre.x, e.cadre.y, 0, 0};
    int g = e.premiere_colonne[std::size_t(z.gauche)],
        d = e.premiere_colonne[std::size_t(z.droite)];
    int h = e.premiere_ligne[std::size_t(z.haut)], b = e.premiere_ligne[std::size_t(z.bas)];
    return {e.cadre.x + g, e.cadre.y + h, d - g, b - h};
}

} // namespace pc
