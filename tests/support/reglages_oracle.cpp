#include <cerrno>
#include <cstdlib>
#include <regex>

#include "tests/support/oracle.h"

namespace essai {

namespace {
const std::regex chiffres("[0-9]+");
const std::regex decimal("[0-9]{1,9}(\\.[0-9]+)?");
const std::regex raw_gif("[\\s\\S]+\\.(raw|gif)");
const std::regex png("[\\s\\S]+\\.png");
// At most one integer field, of at most two width digits, and no other %.
const std::regex un_champ("[^%]*(%0?[0-9]{0,2}[diu])?[^%]*");
} // namespace

bool reglage_acceptable(const std::string& nom, const std::string& v) {
    if (nom == "CUBES_DISPLAY")
        return v == "auto" || v == "window" || v == "terminal" || v == "none";
    if (nom == "CUBES_FRAMES") {
        if (!std::regex_match(v, chiffres)) return false;
        errno = 0;
        std::strtoull(v.c_str(), nullptr, 10);
        return errno != ERANGE;
    }
    if (nom == "CUBES_REFRESH") {
        if (!std::regex_match(v, decimal)) return false;
        double hz = std::strtod(v.c_str(), nullptr);
        return hz == 0 || (hz >= 1 && hz <= 1000);
    }
    if (nom == "CUBES_RECORD") {
        if (std::regex_match(v, raw_gif)) return true;
        return std::regex_match(v, png) && std::regex_match(v, un_champ);
    }
    if (nom == "CUBES_ASPECT") return v == "4:3" || v == "1:1";
    if (nom == "CUBES_FULLSCREEN") return v == "0" || v == "1";
    return true; // not a setting: ignored
}

} // namespace essai
