// The 240 colours of xterm's 256-colour mode past the sixteen the user may set, as xterm
// publishes them (256colres.h): a 6x6x6 cube at the levels 0, 95, 135, 175, 215 and 255 from
// index 16, then 24 greys from 8 to 238 in steps of 10 from index 232; and the one of them
// nearest a colour, by the squared distance of red, green and blue, the lowest index on a tie.
#pragma once

#include <array>
#include <cstdint>

namespace support {

struct Rgb {
    int r, g, b;
};

inline Rgb xterm_colour(int index) {
    static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    if (index >= 232) {
        int v = 8 + 10 * (index - 232);
        return {v, v, v};
    }
    int k = index - 16;
    return {levels[k / 36], levels[k / 6 % 6], levels[k % 6]};
}

inline int nearest_xterm_colour(Rgb c) {
    int best = 16;
    long best_distance = -1;
    for (int i = 16; i < 256; ++i) {
        Rgb x = xterm_colour(i);
        long d = long(x.r - c.r) * (x.r - c.r) + long(x.g - c.g) * (x.g - c.g) +
                 long(x.b - c.b) * (x.b - c.b);
        if (best_distance < 0 || d < best_distance) best = i, best_distance = d;
    }
    return best;
}

} // namespace support
