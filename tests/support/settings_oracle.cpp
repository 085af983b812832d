#include "tests/support/settings_oracle.h"

#include <cerrno>
#include <cstdlib>
#include <regex>

namespace support {

namespace {

const std::regex digits("[0-9]+");
const std::regex decimal("[0-9]{1,9}(\\.[0-9]+)?");
const std::regex raw_gif("[\\s\\S]+\\.(raw|gif)");
const std::regex png("[\\s\\S]+\\.png");
// At most one integer field, of at most two width digits, and no other %.
const std::regex one_field("[^%]*(%0?[0-9]{0,2}[diu])?[^%]*");

// A DOS path, its bytes of the code page's upper half read as '~' (allowed in a name, a letter
// of no extension or device): a drive or not, the
// root or not, 8.3 names or . and .. between single backslashes, an 8.3 name ending in .RAW in
// either case last.
#define DOS_CHAR "[A-Za-z0-9!#$%&'()@^_`{}~-]"
const std::regex dos_path("([A-Za-z]:)?\\\\?((" DOS_CHAR "{1,8}(\\." DOS_CHAR
                          "{0,3})?|\\.|\\.\\.)\\\\)*" DOS_CHAR "{1,8}\\.[Rr][Aa][Ww]");
#undef DOS_CHAR

// A name of any of the path's parts that DOS takes for a device.
bool names_a_device(const std::string& path) {
    static const std::regex device("(CON|PRN|AUX|NUL|COM[1-4]|LPT[1-3]|CLOCK\\$)(\\..*)?",
                                   std::regex::icase);
    std::size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        if (std::regex_match(path.substr(start, end - start), device)) return true;
        start = end + 1;
    }
    return false;
}

bool acceptable_dos_path(std::string v) {
    if (v.size() > 79) return false;
    for (char& c : v)
        if (static_cast<unsigned char>(c) >= 0x80) c = '~';
    return std::regex_match(v, dos_path) && !names_a_device(v);
}

bool holds_nul(const std::string& v) { return v.find('\0') != std::string::npos; }

bool environment_at(void* context, std::size_t i, pc::Given& given) {
    const auto& list = *static_cast<const GivenSettings*>(context);
    if (i >= list.size()) return false;
    const auto& [name, value] = list[i];
    given = {name.data(), name.size(), value.data(), value.size()};
    return true;
}

} // namespace

std::vector<std::string> setting_names(pc::Platform machine) {
    switch (machine) {
    case pc::Platform::standin:
        return {"CUBES_DISPLAY", "CUBES_FRAMES", "CUBES_REFRESH",
                "CUBES_RECORD",  "CUBES_ASPECT", "CUBES_FULLSCREEN"};
    case pc::Platform::dos:
        return {"CUBES_FRAMES", "CUBES_RECORD"};
    case pc::Platform::web:
        return {"frames", "refresh", "aspect"};
    }
    return {};
}

bool acceptable_setting(pc::Platform machine, const std::string& name, const std::string& v) {
    bool web = machine == pc::Platform::web;
    bool dos = machine == pc::Platform::dos;
    auto is = [&](const char* variable, const char* page_name) {
        return name == (web ? page_name : variable);
    };
    if (is("CUBES_FRAMES", "frames")) {
        if (!std::regex_match(v, digits)) return false;
        errno = 0;
        std::strtoull(v.c_str(), nullptr, 10);
        return errno != ERANGE;
    }
    if (dos) return name != "CUBES_RECORD" || acceptable_dos_path(v);
    if (is("CUBES_REFRESH", "refresh")) {
        if (web && v == "display") return true; // the page follows the display's own refresh
        if (!std::regex_match(v, decimal)) return false;
        double hz = std::strtod(v.c_str(), nullptr);
        return hz == 0 || (hz >= 1 && hz <= 1000);
    }
    if (is("CUBES_ASPECT", "aspect")) return v == "4:3" || v == "1:1";
    if (web) return true; // not one of the page's settings: ignored
    if (name == "CUBES_DISPLAY")
        return v == "auto" || v == "window" || v == "terminal" || v == "none";
    if (name == "CUBES_RECORD") {
        if (holds_nul(v)) return false;
        if (std::regex_match(v, raw_gif)) return true;
        return std::regex_match(v, png) && std::regex_match(v, one_field);
    }
    if (name == "CUBES_FULLSCREEN") return v == "0" || v == "1";
    return true; // not a setting: ignored
}

pc::Source source_of(const GivenSettings& given) {
    return {&environment_at, const_cast<GivenSettings*>(&given)};
}

} // namespace support
