#include "platform/common/showable.h"

namespace pc {
namespace {

const char hex[] = "0123456789abcdef";

void escape(unsigned char c, std::string& s) {
    s += "\\x";
    s += hex[c >> 4];
    s += hex[c & 15];
}

} // namespace

std::string showable(const std::string& text) {
    std::string s;
    for (unsigned char c : text) {
        // A path is shown whole, since what is wrong with it is often at its end; only past
        // any path's length is the rest left out.
        if (s.size() > 4096) {
            s += "...";
            break;
        }
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '\'')
            s += char(c);
        else
            escape(c, s);
    }
    return s;
}

std::string without_controls(const std::string& line) {
    std::string s;
    for (unsigned char c : line) {
        if (c < 0x20 || c == 0x7f)
            escape(c, s);
        else
            s += char(c);
    }
    return s;
}

} // namespace pc
