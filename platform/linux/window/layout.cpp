#include "platform/linux/window/layout.h"

#include <algorithm>

#include "platform/mode13h.h"

namespace pc::window {
namespace {

// 320x200 shown at 4:3 is 320x240; in square pixels it stays 320x200.
int unit_height(Aspect aspect) {
    return aspect == Aspect::crt_4_3 ? mode13h_width * 3 / 4 : mode13h_height;
}

} // namespace

Rect initial_size(Aspect aspect, int desktop_width, int desktop_height) {
    int h = unit_height(aspect);
    // Whole numbers throughout: 80 % of a size is its four fifths, rounded down.
    long useful_w = long(std::max(desktop_width, 0)) * 4 / 5;
    long useful_h = long(std::max(desktop_height, 0)) * 4 / 5;
    long k = std::max(1L, std::min(useful_w / mode13h_width, useful_h / h));
    return {0, 0, int(mode13h_width * k), int(h * k)};
}

Rect picture_rect(Aspect aspect, int width, int height) {
    long l = std::max(width, 0), h = std::max(height, 0);
    long ul = mode13h_width, uh = unit_height(aspect);
    long il, ih;
    if (l * uh > h * ul) { // wider than the picture: bars left and right
        ih = h;
        il = h * ul / uh;
    } else {
        il = l;
        ih = l * uh / ul;
    }
    return {int((l - il) / 2), int((h - ih) / 2), int(il), int(ih)};
}

} // namespace pc::window
