#include "platform/reglages.h"

#include <cstring>

namespace pc {
namespace {

// The value as it may be shown on one line: printable ASCII kept, anything else escaped. A
// path is shown whole, since what is wrong with it is often at its end.
std::string montrable(const char* valeur) {
    static const char hex[] = "0123456789abcdef";
    std::string s;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(valeur); *p; ++p) {
        if (s.size() > 4096) {
            s += "...";
            break;
        }
        if (*p >= 0x20 && *p < 0x7f && *p != '\\' && *p != '\'') {
            s += char(*p);
        } else {
            s += "\\x";
            s += hex[*p >> 4];
            s += hex[*p & 15];
        }
    }
    return s;
}

bool refuse(const char* nom, const char* valeur, const char* accepte, std::string& erreur) {
    erreur = std::string(nom) + "='" + montrable(valeur) + "' is not valid; it takes " + accepte;
    return false;
}

bool chiffre(char c) { return c >= '0' && c <= '9'; }

// A whole number in decimal digits alone, no sign, no space, that fits.
bool entier(const char* s, std::uint64_t& n) {
    if (!*s) return false;
    n = 0;
    for (; *s; ++s) {
        if (!chiffre(*s)) return false;
        std::uint64_t d = std::uint64_t(*s - '0');
        if (n > (UINT64_MAX - d) / 10) return false;
        n = n * 10 + d;
    }
    return true;
}

// Digits with at most one decimal point between digits: "70.086", "60", "0".
bool decimal(const char* s, double& v) {
    const char* p = s;
    int avant = 0, apres = 0;
    while (chiffre(*p)) ++p, ++avant;
    if (*p == '.') {
        ++p;
        while (chiffre(*p)) ++p, ++apres;
        if (apres == 0) return false;
    }
    if (*p || avant == 0 || avant > 9) return false;
    double entiere = 0, fraction = 0, echelle = 1;
    for (p = s; chiffre(*p); ++p) entiere = entiere * 10 + (*p - '0');
    if (*p == '.')
        for (++p; chiffre(*p); ++p) fraction += (*p - '0') * (echelle /= 10);
    v = entiere + fraction;
    return true;
}

bool finit_par(const std::string& s, const char* fin) {
    std::size_t n = std::strlen(fin);
    return s.size() > n && s.compare(s.size() - n, n, fin) == 0;
}

} // namespace

bool motif_png(const std::string& chemin, bool& a_un_champ) {
    a_un_champ = false;
    for (std::size_t i = 0; i < chemin.size(); ++i) {
        if (chemin[i] != '%') continue;
        if (a_un_champ) return false;
        std::size_t j = i + 1;
        if (j < chemin.size() && chemin[j] == '0') ++j;
        std::size_t largeur = j;
        while (j < chemin.size() && chiffre(chemin[j])) ++j;
        if (j - largeur > 2) return false;
        if (j >= chemin.size() || !std::strchr("diu", chemin[j])) return false;
        a_un_champ = true;
        i = j;
    }
    return true;
}

namespace {

constexpr const char* accepte_affichage = "auto, window, terminal or none";
constexpr const char* accepte_frames = "a whole number of frames, 0 or more";
constexpr const char* accepte_refresh = "a refresh rate in Hz from 1 to 1000 (such as 70.086), "
                                        "or 0 for no pacing";
constexpr const char* accepte_record =
    "a file path ending in .raw, .png or .gif (a .png path may hold one %d field, "
    "such as frame%04d.png)";
constexpr const char* accepte_aspect = "4:3 or 1:1";
constexpr const char* accepte_plein = "0 or 1";

} // namespace

bool lit_reglages(const char* (*lire)(const char* nom), Reglages& r, std::string& erreur) {
    r = Reglages{};
    if (const char* v = lire("CUBES_DISPLAY")) {
        if (!std::strcmp(v, "auto"))
            r.affichage = ModeAffichage::automatique;
        else if (!std::strcmp(v, "window"))
            r.affichage = ModeAffichage::fenetre;
        else if (!std::strcmp(v, "terminal"))
            r.affichage = ModeAffichage::terminal;
        else if (!std::strcmp(v, "none"))
            r.affichage = ModeAffichage::aucun;
        else
            return refuse("CUBES_DISPLAY", v, accepte_affichage, erreur);
    }
    if (const char* v = lire("CUBES_FRAMES")) {
        if (!entier(v, r.frames)) return refuse("CUBES_FRAMES", v, accepte_frames, erreur);
        r.frames_fixees = true;
    }
    if (const char* v = lire("CUBES_REFRESH")) {
        double hz;
        if (!decimal(v, hz) || (hz != 0 && (hz < 1 || hz > 1000)))
            return refuse("CUBES_REFRESH", v, accepte_refresh, erreur);
        r.rafraichissement = hz;
    }
    if (const char* v = lire("CUBES_RECORD")) {
        std::string chemin = v;
        bool champ = false;
        bool connu = finit_par(chemin, ".raw") || finit_par(chemin, ".gif") ||
                     (finit_par(chemin, ".png") && motif_png(chemin, champ));
        if (!connu || chemin.back() == '/')
            return refuse("CUBES_RECORD", v, accepte_record, erreur);
        r.enregistrement = chemin;
    }
    if (const char* v = lire("CUBES_ASPECT")) {
        if (!std::strcmp(v, "4:3"))
            r.aspect = Aspect::crt_4_3;
        else if (!std::strcmp(v, "1:1"))
            r.aspect = Aspect::carre_1_1;
        else
            return refuse("CUBES_ASPECT", v, accepte_aspect, erreur);
    }
    if (const char* v = lire("CUBES_FULLSCREEN")) {
        if (!std::strcmp(v, "0"))
            r.plein_ecran = false;
        else if (!std::strcmp(v, "1"))
            r.plein_ecran = true;
        else
            return refuse("CUBES_FULLSCREEN", v, accepte_plein, erreur);
    }
    return true;
}

} // namespace pc
