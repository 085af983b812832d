// A frame for drawing tests: the 64000 bytes that virtuel points to lie in the middle of a larger
// block whose guard bytes a drawing must never touch, and the frame starts from a known
// background so that any byte written beyond what was expected shows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "display/virtuel.h"

namespace support {

class GuardedFrame {
  public:
    // Wide enough for a 16-bit offset that ran off either end of the frame.
    static constexpr int keep = 70000;

    explicit GuardedFrame(std::uint8_t background_colour = 0)
        : bytes_(cubes::taille_ecran + 2 * keep) {
        for (std::size_t i = 0; i < bytes_.size(); i++) bytes_[i] = pattern(i);
        std::fill_n(frame(), cubes::taille_ecran, background_colour);
        before_ = cubes::virtuel;
        cubes::virtuel = frame();
    }
    ~GuardedFrame() { cubes::virtuel = before_; }
    GuardedFrame(const GuardedFrame&) = delete;
    GuardedFrame& operator=(const GuardedFrame&) = delete;

    std::uint8_t* frame() { return bytes_.data() + keep; }
    const std::uint8_t* frame() const { return bytes_.data() + keep; }
    std::uint8_t pixel(int x, int y) const { return frame()[y * cubes::largeur_ecran + x]; }
    void fills(std::uint8_t background_colour) {
        std::fill_n(frame(), cubes::taille_ecran, background_colour);
    }

    bool guards_intact() const {
        for (std::size_t i = 0; i < std::size_t(keep); i++)
            if (bytes_[i] != pattern(i)) return false;
        for (std::size_t i = keep + cubes::taille_ecran; i < bytes_.size(); i++)
            if (bytes_[i] != pattern(i)) return false;
        return true;
    }

    // Number of frame bytes that differ from fond.
    int count_others(std::uint8_t background_colour) const {
        return int(
            std::count_if(frame(), frame() + cubes::taille_ecran,
                          [background_colour](std::uint8_t o) { return o != background_colour; }));
    }

  private:
    // Not constant, so that a shifted or repeated write cannot hide in it.
    static std::uint8_t pattern(std::size_t i) { return std::uint8_t((i * 131 + 7) % 251); }

    std::vector<std::uint8_t> bytes_;
    std::uint8_t* before_ = nullptr;
};

using Pixel = std::pair<int, int>;

// The pixels of a line, in drawing order, from their closed form rather than from the walk:
// along x, pixel k is in column x1 + k*sx and row y1 + sy*r, r = 0 while k*ydiff <= xdiff and
// ceil(k*ydiff/xdiff) - 1 after; along y (ties included), pixel k is in row y1 + k*sy and
// column x1 + sx*ceil(k*xdiff/ydiff).
inline std::vector<Pixel> line_pixels(int x1, int y1, int x2, int y2) {
    auto ceiling = [](std::int64_t n, std::int64_t d) { return (n + d - 1) / d; };
    std::int64_t xdiff = std::abs(x2 - x1), ydiff = std::abs(y2 - y1);
    int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    std::vector<Pixel> pixels;
    if (xdiff > ydiff) {
        for (std::int64_t k = 0; k <= xdiff; k++) {
            std::int64_t r = k * ydiff <= xdiff ? 0 : ceiling(k * ydiff, xdiff) - 1;
            pixels.emplace_back(x1 + int(k) * sx, y1 + int(r) * sy);
        }
    } else {
        for (std::int64_t k = 0; k <= ydiff; k++) {
            std::int64_t c = ydiff == 0 ? 0 : ceiling(k * xdiff, ydiff);
            pixels.emplace_back(x1 + int(c) * sx, y1 + int(k) * sy);
        }
    }
    return pixels;
}

inline bool in_frame(int x, int y) {
    return x >= 0 && x < cubes::largeur_ecran && y >= 0 && y < cubes::hauteur_ecran;
}

// A canvas with a wide margin around the frame, for the walks written out in the tests: what
// the frame must show of a figure that leaves it is the canvas's middle.
constexpr int margin = 400;
constexpr int canvas_width = cubes::largeur_ecran + 2 * margin;
constexpr int canvas_height = cubes::hauteur_ecran + 2 * margin;

inline std::vector<std::uint8_t> frame_view(const std::vector<std::uint8_t>& canvas) {
    std::vector<std::uint8_t> view(cubes::taille_ecran);
    for (int y = 0; y < cubes::hauteur_ecran; y++)
        std::copy_n(&canvas[std::size_t(y + margin) * canvas_width + margin], cubes::largeur_ecran,
                    &view[std::size_t(y) * cubes::largeur_ecran]);
    return view;
}

} // namespace support
