// A frame for drawing tests: the 64000 bytes that virtuel points to lie in the middle of a larger
// block whose guard bytes a drawing must never touch, and the frame starts from a known
// background so that any byte written beyond what was expected shows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "display/virtuel.h"

namespace support {

class GuardedFrame {
  public:
    // Wide enough for a 16-bit offset that ran off either end of the frame.
    static constexpr std::size_t keep = 70000;
    static constexpr std::size_t size = cubes::taille_ecran;

    // virtuel points at the frame while it lives.
    explicit GuardedFrame(std::uint8_t background_colour = 0) : bytes_(guards()) {
        fills(background_colour);
        before_ = cubes::virtuel;
        cubes::virtuel = frame();
    }
    ~GuardedFrame() { cubes::virtuel = before_; }
    GuardedFrame(const GuardedFrame&) = delete;
    GuardedFrame& operator=(const GuardedFrame&) = delete;

    std::uint8_t* frame() { return bytes_.data() + keep; }
    const std::uint8_t* frame() const { return bytes_.data() + keep; }
    std::uint8_t pixel(int x, int y) const { return frame()[y * cubes::largeur_ecran + x]; }
    // The frame alone: the guards stay as they are, so that a write into them still shows.
    void fills(std::uint8_t background_colour) { std::fill_n(frame(), size, background_colour); }

    bool guards_intact() const {
        const std::uint8_t* g = guards().data();
        return std::memcmp(bytes_.data(), g, keep) == 0 &&
               std::memcmp(frame() + size, g + keep + size, keep) == 0;
    }

    // Number of frame bytes that differ from the background.
    int count_others(std::uint8_t background_colour) const {
        return int(std::count_if(frame(), frame() + size, [background_colour](std::uint8_t o) {
            return o != background_colour;
        }));
    }

    // Index of the first frame byte that differs from expected (a whole frame), or -1.
    long difference(const std::uint8_t* expected) const {
        if (std::memcmp(frame(), expected, size) == 0) return -1;
        return long(std::mismatch(frame(), frame() + size, expected).first - frame());
    }

  private:
    // The whole block as a fresh frame holds it. Not constant, so that a shifted or repeated
    // write cannot hide in it; made once, since the randomized tests and the fuzz targets
    // check it after every drawing.
    static const std::vector<std::uint8_t>& guards() {
        static const std::vector<std::uint8_t> g = [] {
            std::vector<std::uint8_t> v(size + 2 * keep);
            for (std::size_t i = 0; i < v.size(); i++) v[i] = std::uint8_t((i * 131 + 7) % 251);
            return v;
        }();
        return g;
    }

    std::vector<std::uint8_t> bytes_;
    std::uint8_t* before_ = nullptr;
};

} // namespace support
