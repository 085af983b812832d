// Where the picture goes in a window: its first size, and its place in a window of any shape.
// Kept apart from SDL so that the arithmetic builds and is tested everywhere.
#pragma once

#include "platform/common/settings.h"

namespace pc::window {

struct Rect {
    int x, y, width, height;
};

// The first window size: the largest whole multiple of the picture's shape at scale one
// (320x240 as a CRT showed it, 320x200 in square pixels) that fits in 80 % of the desktop,
// and scale one on a desktop too small for that.
Rect initial_size(Aspect aspect, int desktop_width, int desktop_height);

// The largest rectangle of the picture's shape inside a surface of the given size, centred,
// the rest left as bars.
Rect picture_rect(Aspect aspect, int width, int height);

} // namespace pc::window
