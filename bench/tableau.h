// The one table that `make bench` prints: every figure with what it is measured against.
#pragma once

#include <string>

namespace banc {

// A heading row that groups the figures below it.
void section(const std::string& titre);
// One figure: what, its value with unit, the reference it is compared with, the ratio to that
// reference, and the target it must meet (any may be empty).
void ligne(const std::string& mesure, const std::string& valeur, const std::string& reference = "",
           const std::string& rapport = "", const std::string& cible = "");
void imprime();

// Numbers for people: a fixed count of significant digits, thousands apart.
std::string chiffres(double v, int significatifs = 3);
std::string fois(double rapport); // "1.23x"

} // namespace banc
