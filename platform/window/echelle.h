// The picture written straight into a window's pixels: which picture pixel each window pixel
// shows, and the part of the picture that changed between two refreshes, so that a refresh
// writes and sends only that part. Kept apart from SDL so that it builds and is tested
// everywhere.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/window/cadre.h"

namespace pc {

constexpr int largeur_image = 320, hauteur_image = 200;

// The nearest-neighbour choice of SDL's software renderer, kept so that the window shows the
// very pixels it showed through that renderer: steps of 16.16 fixed point, each window pixel
// sampled at its centre.
struct Echelle {
    Cadre cadre{0, 0, 0, 0};
    std::vector<std::uint16_t> colonne; // picture column of each column of the frame
    std::vector<std::uint16_t> ligne;   // picture row of each row of the frame
    // The first column (row) of the frame showing each picture column (row); the entry past
    // the last picture column is the frame's width (height).
    std::array<int, largeur_image + 1> premiere_colonne{};
    std::array<int, hauteur_image + 1> premiere_ligne{};
};

void prepare_echelle(Echelle& e, const Cadre& cadre);

// Picture pixels [gauche, droite) x [haut, bas); empty when nothing changed.
struct Zone {
    int gauche, haut, droite, bas;
};

constexpr Zone toute_l_image{0, 0, largeur_image, hauteur_image};

inline bool est_vide(const Zone& z) { return z.gauche >= z.droite || z.haut >= z.bas; }

// The smallest zone holding every pixel that differs between the two pictures.
Zone zone_changee(const std::uint8_t* avant, const std::uint8_t* apres);

// Where a zone of the picture lands in the window (possibly empty when the window is smaller
// than the picture).
Cadre zone_fenetre(const Echelle& e, const Zone& z);

// Writes a zone of the picture, through the colours, into a window of pixels of type Pixel
// whose rows are pas bytes apart. A window row repeats the one above when both show the same
// picture row.
template <typename Pixel>
void ecrit_zone(const Echelle& e, const Zone& z, const std::uint8_t* image, const Pixel* couleurs,
                std::uint8_t* pixels, int pas) {
    Cadre f = zone_fenetre(e, z);
    if (f.largeur <= 0 || f.hauteur <= 0) return;
    int debut = f.x - e.cadre.x;
    const std::uint8_t* precedente = nullptr;
    for (int y = f.y; y < f.y + f.hauteur; ++y) {
        auto* ligne = reinterpret_cast<Pixel*>(pixels + std::ptrdiff_t(y) * pas) + f.x;
        const std::uint8_t* source = image + e.ligne[y - e.cadre.y] * largeur_image;
        if (source == precedente) {
            std::memcpy(ligne,
                        reinterpret_cast<const Pixel*>(pixels + std::ptrdiff_t(y - 1) * pas) + f.x,
                        std::size_t(f.largeur) * sizeof(Pixel));
            continue;
        }
        precedente = source;
        const std::uint16_t* colonne = e.colonne.data() + debut;
        for (int x = 0; x < f.largeur; ++x) ligne[x] = couleurs[source[colonne[x]]];
    }
}

// The first pixel of a picture row, from x on, where two pictures differ, or the row's end:
// eight pixels at a time across what stayed the same, which is most of a row.
inline int premier_different(const std::uint8_t* a, const std::uint8_t* b, int x) {
    for (; x + 8 <= largeur_image; x += 8) {
        std::uint64_t u, v;
        std::memcpy(&u, a + x, 8);
        std::memcpy(&v, b + x, 8);
        if (u == v) continue;
        std::uint64_t d = u ^ v;
        int premier =
            std::endian::native == std::endian::little ? std::countr_zero(d) : std::countl_zero(d);
        return x + premier / 8;
    }
    while (x < largeur_image && a[x] == b[x]) ++x;
    return x;
}

// Writes, through the colours, the picture pixels that differ from the picture already in the
// window (derniere), each run of them in every window row it lands on, brings derniere up to
// date with them, and gives the zone that holds them. A spinning cube changes a few hundred
// pixels along its edges in a frame, a small part of the box around it.
template <typename Pixel>
Zone ecrit_changements(const Echelle& e, std::uint8_t* derniere, const std::uint8_t* apres,
                       const Pixel* couleurs, std::uint8_t* pixels, int pas) {
    Zone z{largeur_image, hauteur_image, 0, 0};
    for (int y = 0; y < hauteur_image; ++y) {
        std::uint8_t* a = derniere + y * largeur_image;
        const std::uint8_t* b = apres + y * largeur_image;
        if (std::memcmp(a, b, largeur_image) == 0) continue;
        z.haut = std::min(z.haut, y);
        z.bas = y + 1;
        int haut = e.cadre.y + e.premiere_ligne[std::size_t(y)];
        int bas = e.cadre.y + e.premiere_ligne[std::size_t(y) + 1];
        for (int x = premier_different(a, b, 0); x < largeur_image;
             x = premier_different(a, b, x)) {
            int debut = x;
            while (x < largeur_image && a[x] != b[x]) ++x;
            std::memcpy(a + debut, b + debut, std::size_t(x - debut));
            z.gauche = std::min(z.gauche, debut);
            z.droite = std::max(z.droite, x);
            int g = e.premiere_colonne[std::size_t(debut)];
            int n = e.premiere_colonne[std::size_t(x)] - g;
            if (n <= 0 || haut >= bas) continue;
            auto* premiere =
                reinterpret_cast<Pixel*>(pixels + std::ptrdiff_t(haut) * pas) + e.cadre.x + g;
            const std::uint16_t* colonne = e.colonne.data() + g;
            for (int i = 0; i < n; ++i) premiere[i] = couleurs[b[colonne[i]]];
            for (int v = haut + 1; v < bas; ++v)
                std::memcpy(reinterpret_cast<Pixel*>(pixels + std::ptrdiff_t(v) * pas) + e.cadre.x +
                                g,
                            premiere, std::size_t(n) * sizeof(Pixel));
        }
    }
    return z;
}

// Paints everything of a window of the given size outside the frame.
template <typename Pixel>
void ecrit_bandes(const Echelle& e, int largeur, int hauteur, Pixel noir, std::uint8_t* pixels,
                  int pas) {
    const Cadre& c = e.cadre;
    for (int y = 0; y < hauteur; ++y) {
        auto* ligne = reinterpret_cast<Pixel*>(pixels + std::ptrdiff_t(y) * pas);
        bool dans = y >= c.y && y < c.y + c.hauteur && c.largeur > 0;
        int gauche = dans ? c.x : largeur, droite = dans ? c.x + c.largeur : largeur;
        for (int x = 0; x < gauche; ++x) ligne[x] = noir;
        for (int x = droite; x < largeur; ++x) ligne[x] = noir;
    }
}

} // namespace pc
