// Text put between quotes: for a shell, and as the programs' messages show text from outside.
#pragma once

#include <cstdio>
#include <string>

namespace support {

// The text as one word for sh, whatever it holds.
inline std::string quoted(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// Text from outside (a path, a setting's value) as a message shows it: printable ASCII kept but
// for the quote and the backslash, which, like every other byte, are written \xHH, in lower
// case. (A path in a checkout whose folders have a quote in their names is shown so.)
inline std::string shown(const std::string& text) {
    std::string r;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '\'' && c != '\\') {
            r += char(c);
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            r += escape;
        }
    }
    return r;
}

} // namespace support
