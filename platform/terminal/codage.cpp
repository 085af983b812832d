#include "platform/terminal/codage.h"

#include <algorithm>
#include <charconv>

namespace pc {

namespace {

constexpr int largeur_image = 320;
constexpr int hauteur_image = 200;

// UTF-8 for the three glyphs: upper half, full block, and a space, which shows the background.
constexpr const char demi_haut[] = "\xE2\x96\x80";
constexpr const char plein[] = "\xE2\x96\x88";

void nombre(std::string& s, long v) {
    char t[24];
    auto fin = std::to_chars(t, t + sizeof t, v).ptr;
    s.append(t, fin);
}

} // namespace

Cadre cadre_terminal(int colonnes, int lignes, Aspect aspect) {
    Cadre c;
    c.colonnes = std::max(colonnes, 1);
    c.lignes = std::max(lignes, 1);
    // The picture's width over its height, an/ad; one cell is 1 wide and 2 tall.
    const long an = aspect == Aspect::crt_4_3 ? 4 : 8;
    const long ad = aspect == Aspect::crt_4_3 ? 3 : 5;
    long h = (c.colonnes * ad + an) / (2 * an);
    if (h <= c.lignes) {
        c.largeur = c.colonnes;
        c.hauteur = int(std::max(h, 1L));
    } else {
        c.hauteur = c.lignes;
        long l = (2 * c.lignes * an + ad / 2) / ad;
        c.largeur = int(std::clamp(l, 1L, long(c.colonnes)));
    }
    c.gauche = (c.colonnes - c.largeur) / 2;
    c.haut = (c.lignes - c.hauteur) / 2;
    return c;
}

std::uint8_t xterm_le_plus_proche(Couleur c) {
    static constexpr int niveaux_cube[6] = {0, 95, 135, 175, 215, 255};
    auto ecart = [&](int r, int g, int b) {
        int dr = r - c.r, dg = g - c.g, db = b - c.b;
        return dr * dr + dg * dg + db * db;
    };
    int meilleur = 16, meilleur_ecart = 1 << 30;
    for (int i = 16; i < 256; ++i) {
        int r, g, b;
        if (i < 232) {
            int k = i - 16;
            r = niveaux_cube[k / 36];
            g = niveaux_cube[k / 6 % 6];
            b = niveaux_cube[k % 6];
        } else {
            r = g = b = 8 + 10 * (i - 232);
        }
        int e = ecart(r, g, b);
        if (e < meilleur_ecart) {
            meilleur = i;
            meilleur_ecart = e;
        }
    }
    return std::uint8_t(meilleur);
}

std::array<std::uint32_t, 256> couleurs_terminal(Profondeur profondeur) {
    std::array<std::uint32_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        const Couleur& c = palette_vga[i];
        t[i] = profondeur == Profondeur::vraies_couleurs
                   ? std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b
                   : xterm_le_plus_proche(c);
    }
    return t;
}

namespace {

// The colour a half cell shows for the picture area [x0, x1) x [y0, y1): the commonest colour
// other than the background, so that a one-pixel line survives a reduction; the background
// only where the area holds nothing else.
std::uint8_t dominante(const std::uint8_t* image, int x0, int x1, int y0, int y1) {
    // Zero between calls, and only the colours seen are put back to zero: clearing all 256 for
    // each of the frame's many half cells cost far more than the counting itself.
    static std::uint16_t comptes[256];
    std::uint8_t vus[256];
    int distincts = 0;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* ligne = image + y * largeur_image;
        for (int x = x0; x < x1; ++x) {
            std::uint8_t c = ligne[x];
            if (c == 0) continue;
            if (comptes[c]++ == 0) vus[distincts++] = c;
        }
    }
    std::uint8_t meilleure = 0;
    for (int i = 0; i < distincts; ++i)
        if (comptes[vus[i]] > comptes[meilleure] || meilleure == 0) meilleure = vus[i];
    for (int i = 0; i < distincts; ++i) comptes[vus[i]] = 0;
    return meilleure;
}

} // namespace

void echantillonne(const std::uint8_t* image, const Cadre& cadre,
                   const std::array<std::uint32_t, 256>& couleurs, std::vector<Cellule>& cellules) {
    const int l = cadre.largeur, h = cadre.hauteur;
    cellules.resize(std::size_t(l) * std::size_t(h));
    // Part i of n equal parts of a side of the picture, at least one pixel of it.
    auto part = [](int i, int n, int taille, int& debut, int& fin) {
        debut = std::min(i * taille / n, taille - 1);
        fin = std::max(debut + 1, (i + 1) * taille / n);
    };
    for (int y = 0; y < h; ++y) {
        int h0, h1, b0, b1;
        part(2 * y, 2 * h, hauteur_image, h0, h1);
        part(2 * y + 1, 2 * h, hauteur_image, b0, b1);
        Cellule* ligne = cellules.data() + std::size_t(y) * std::size_t(l);
        for (int x = 0; x < l; ++x) {
            int x0, x1;
            part(x, l, largeur_image, x0, x1);
            ligne[x] = {couleurs[dominante(image, x0, x1, h0, h1)],
                        couleurs[dominante(image, x0, x1, b0, b1)]};
        }
    }
}

namespace {

struct Codeur {
    Profondeur profondeur;
    Pinceau& pinceau;
    std::string& s;

    void couleur(bool avant, std::uint32_t v) {
        s += avant ? "38;" : "48;";
        if (profondeur == Profondeur::vraies_couleurs) {
            s += "2;";
            nombre(s, v >> 16);
            s += ';';
            nombre(s, v >> 8 & 0xFF);
            s += ';';
            nombre(s, v & 0xFF);
        } else {
            s += "5;";
            nombre(s, v);
        }
    }

    // Brings the brush to the colours wanted, in one sequence; -1 leaves one as it is.
    void sgr(std::int64_t avant, std::int64_t arriere) {
        bool a = avant >= 0 && avant != pinceau.avant_plan;
        bool b = arriere >= 0 && arriere != pinceau.arriere_plan;
        if (!a && !b) return;
        s += "\x1b[";
        if (a) couleur(true, std::uint32_t(avant));
        if (a && b) s += ';';
        if (b) couleur(false, std::uint32_t(arriere));
        s += 'm';
        if (a) pinceau.avant_plan = avant;
        if (b) pinceau.arriere_plan = arriere;
    }

    // A cell of one colour needs only one of the two brush colours to match.
    void cellule(const Cellule& c) {
        if (c.haut == c.bas) {
            if (pinceau.arriere_plan == c.haut) {
                s += ' ';
            } else if (pinceau.avant_plan == c.haut) {
                s += plein;
            } else {
                sgr(-1, c.haut);
                s += ' ';
            }
            return;
        }
        sgr(c.haut, c.bas);
        s += demi_haut;
    }

    void place(int ligne, int colonne) {
        s += "\x1b[";
        nombre(s, ligne + 1);
        if (colonne > 0) {
            s += ';';
            nombre(s, colonne + 1);
        }
        s += 'H';
    }

    void avance(int n) {
        s += "\x1b[";
        if (n > 1) nombre(s, n);
        s += 'C';
    }
};

// Beyond this many unchanged cells, moving the cursor always costs less than rewriting them.
constexpr int saut_reecrit_max = 3;

} // namespace

void code_mise_a_jour(const std::vector<Cellule>& avant, const std::vector<Cellule>& apres,
                      const Cadre& cadre, Profondeur profondeur, Pinceau& pinceau,
                      std::string& sortie) {
    Codeur k{profondeur, pinceau, sortie};
    const bool tout = avant.size() != apres.size();
    if (tout) {
        // The default background, so the margins around the picture are the terminal's own.
        sortie += "\x1b[0m\x1b[2J";
        pinceau = {};
    }
    const int l = cadre.largeur;
    for (int y = 0; y < cadre.hauteur; ++y) {
        const std::size_t debut = std::size_t(y) * std::size_t(l);
        int curseur = -1; // column of the cursor within this row, -1 when elsewhere
        for (int x = 0; x < l; ++x) {
            const Cellule& c = apres[debut + std::size_t(x)];
            if (!tout && avant[debut + std::size_t(x)] == c) continue;
            if (curseur < 0) {
                k.place(cadre.haut + y, cadre.gauche + x);
            } else if (curseur < x) {
                // A short gap may cost less written out again than jumped over.
                int saut = x - curseur;
                // Kept from call to call: a fresh string here would allocate in every frame.
                static std::string essai;
                essai.clear();
                if (saut <= saut_reecrit_max) {
                    Pinceau p = pinceau;
                    Codeur e{profondeur, p, essai};
                    for (int i = curseur; i < x; ++i) e.cellule(apres[debut + std::size_t(i)]);
                }
                std::size_t cout_saut = saut > 1 ? 4 + (saut > 9) + (saut > 99) : 3;
                if (saut <= saut_reecrit_max && essai.size() <= cout_saut) {
                    for (int i = curseur; i < x; ++i) k.cellule(apres[debut + std::size_t(i)]);
                } else {
                    k.avance(saut);
                }
            }
            k.cellule(c);
            curseur = x + 1;
        }
    }
}

} // namespace pc
