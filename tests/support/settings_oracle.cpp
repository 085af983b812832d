#include <cerrno>
#include <cstdlib>
#include <regex>

#include "tests/support/oracle.h"

namespace support {

namespace {
const std::regex digits("[0-9]+");
const std::regex decimal("[0-9]{1,9}(\\.[0-9]+)?");
const std::regex raw_gif("[\\s\\S]+\\.(raw|gif)");
const std::regex png("[\\s\\S]+\\.png");
// At most one integer field, of at most two width digits, and no other %.
const std::regex one_field("[^%]*(%0?[0-9]{0,2}[diu])?[^%]*");
} // namespace

bool acceptable_setting(const std::string& name, const std::string& v) {
    if (name == "CUBES_DISPLAY")
        return v == "auto" || v == "window" || v == "terminal" || v == "none";
    if (name == "CUBES_FRAMES") {
        if (!std::regex_match(v, digits)) return false;
        errno = 0;
        std::strtoull(v.c_str(), nullptr, 10);
        return errno != ERANGE;
    }
    if (name == "CUBES_REFRESH") {
        if (!std::regex_match(v, decimal)) return false;
        double hz = std::strtod(v.c_str(), nullptr);
        return hz == 0 || (hz >= 1 && hz <= 1000);
    }
    if (name == "CUBES_RECORD") {
        if (std::regex_match(v, raw_gif)) return true;
        return std::regex_match(v, png) && std::regex_match(v, one_field);
    }
    if (name == "CUBES_ASPECT") return v == "4:3" || v == "1:1";
    if (name == "CUBES_FULLSCREEN") return v == "0" || v == "1";
    return true; // not a setting: ignored
}

} // namespace support
