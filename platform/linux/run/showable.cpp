#include "platform/linux/run/showable.h"

#include "platform/common/text.h"

namespace pc {
namespace {

std::string shown(const std::string& text, Showing how, std::size_t most) {
    std::size_t width = shown_width(text.data(), text.size(), how);
    std::string s(width < most ? width : most, '\0');
    s.resize(show(s.data(), s.size() + 1, text.data(), text.size(), how));
    return s;
}

} // namespace

// A path is shown whole, since what is wrong with it is often at its end; only past any path's
// length is it shortened.
std::string showable(const std::string& text) { return shown(text, Showing::quoted, 4096); }

std::string without_controls(const std::string& line) {
    return shown(line, Showing::controls, std::string::npos - 1);
}

} // namespace pc
