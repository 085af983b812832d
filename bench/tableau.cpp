/*
 * Stores table rows in one list for the process and prints them, in the order added, with columns
 * padded to a common width. section and ligne append; imprime reads the whole list twice, first
 * for the widths and then for the output, so it comes after them.
 */
#include "bench/tableau.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace banc {
namespace {

// For a heading only cases[0] is filled, and titre excludes it from the width calculation.
struct Rangee {
    bool titre;
    std::string cases[5];
};
std::vector<Rangee> rangees;

} // namespace

void section(const std::string& titre) { rangees.push_back({true, {"**" + titre + "**"}}); }

void ligne(const std::string& mesure, const std::string& valeur, const std::string& reference,
           const std::string& rapport, const std::string& cible) {
    rangees.push_back({false, {mesure, valeur, reference, rapport, cible}});
}

void imprime() {
    const char* entetes[5] = {"figure", "value", "against", "ratio", "target"};
    std::size_t larges[5];
    for (int c = 0; c < 5; c++) larges[c] = std::string(entetes[c]).size();
    for (const auto& r : rangees)
        if (!r.titre)
            for (int c = 0; c < 5; c++) larges[c] = std::max(larges[c], r.cases[c].size());
    auto rangee = [&](const std::string* cases) {
        std::string s = "|";
        for (int c = 0; c < 5; c++) {
            std::string t = cases[c];
            // Pads short cells with spaces; a longer heading is left whole.
            t.resize(std::max(t.size(), larges[c]), ' ');
            s += " " + t + " |";
        }
        std::printf("%s\n", s.c_str());
    };
    std::string tete[5], trait[5];
    for (int c = 0; c < 5; c++) tete[c] = entetes[c], trait[c] = std::string(larges[c], '-');
    rangee(tete);
    rangee(trait);
    for (const auto& r : rangees) rangee(r.cases);
    std::fflush(stdout);
}

std::string chiffres(double v, int significatifs) {
    if (!std::isfinite(v)) return "n/a";
    int decimales = 0;
    double a = std::fabs(v);
    // With 3 significant digits, 12.345 has exponent 1 and gets 1 decimal. Zero skips the
    // logarithm, which would be infinite, and prints as 0.
    if (a > 0) decimales = std::max(0, significatifs - 1 - int(std::floor(std::log10(a))));
    double arrondi = std::round(v * std::pow(10.0, decimales)) / std::pow(10.0, decimales);
    char texte[64];
    std::snprintf(texte, sizeof texte, "%.*f", decimales, arrondi);
    std::string s = texte;
    // Thousands separated by a thin comma, so large rates stay readable.
    std::size_t point = s.find('.');
    std::size_t fin_entier = point == std::string::npos ? s.size() : point;
    std::size_t debut = (s[0] == '-') ? 1 : 0;
    // Commas go in from the right, so 45000 becomes 45,000, while -123 stays as it is.
    for (std::size_t i = fin_entier; i > debut + 3; i -= 3) s.insert(i - 3, ",");
    return s;
}

std::string fois(double rapport) {
    if (!std::isfinite(rapport)) return "n/a";
    char texte[32];
    std::snprintf(texte, sizeof texte, "%.2fx", rapport);
    return texte;
}

} // namespace banc
