#include "platform/common/palette.h"

namespace pc {
namespace {

struct Dac {
    std::uint8_t r, g, b; // 6-bit
};

template <typename Entry> struct Table {
    Entry entries[256];
    constexpr Entry& operator[](int i) { return entries[i]; }
};

// The 24 hues of one block of the colour wheel, from five levels of one intensity and
// saturation: blue, through magenta, red, yellow and green, back towards blue.
constexpr void wheel(Table<Dac>& p, int start, const int (&n)[5]) {
    int i = start;
    for (int k = 0; k < 4; ++k)
        p[i++] = {std::uint8_t(n[k]), std::uint8_t(n[0]), std::uint8_t(n[4])};
    for (int k = 4; k > 0; --k)
        p[i++] = {std::uint8_t(n[4]), std::uint8_t(n[0]), std::uint8_t(n[k])};
    for (int k = 0; k < 4; ++k)
        p[i++] = {std::uint8_t(n[4]), std::uint8_t(n[k]), std::uint8_t(n[0])};
    for (int k = 4; k > 0; --k)
        p[i++] = {std::uint8_t(n[k]), std::uint8_t(n[4]), std::uint8_t(n[0])};
    for (int k = 0; k < 4; ++k)
        p[i++] = {std::uint8_t(n[0]), std::uint8_t(n[4]), std::uint8_t(n[k])};
    for (int k = 4; k > 0; --k)
        p[i++] = {std::uint8_t(n[0]), std::uint8_t(n[k]), std::uint8_t(n[4])};
}

constexpr Table<Dac> default_dac() {
    Table<Dac> p{};
    constexpr Dac ega[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                             {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                             {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                             {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i) p[i] = ega[i];
    constexpr int grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) {
        std::uint8_t v = std::uint8_t(grey[i]);
        p[16 + i] = {v, v, v};
    }
    // Three intensities, each in three saturations; 248 to 255 stay black.
    constexpr int levels[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    };
    for (int b = 0; b < 9; ++b) wheel(p, 32 + 24 * b, levels[b]);
    return p;
}

constexpr std::uint8_t widen(std::uint8_t v) { return std::uint8_t(v << 2 | v >> 4); }

constexpr Table<Colour> default_palette() {
    Table<Colour> p{};
    auto dac = default_dac();
    for (int i = 0; i < 256; ++i) p[i] = {widen(dac[i].r), widen(dac[i].g), widen(dac[i].b)};
    return p;
}

constexpr Table<Colour> palette = default_palette();

} // namespace

const Colour (&vga_palette)[256] = palette.entries;

} // namespace pc
