// The palette the stand-in loads with mode 13h, entry by entry against the default VGA
// palette's published values.
#include <gtest/gtest.h>

#include "platform/common/palette.h"
#include "tests/support/published_palette.h"

namespace {

TEST(Palette, EveryEntryIsThePublishedDefault) {
    for (int i = 0; i < 256; ++i) {
        const support::Dac& d = support::published_vga_palette[std::size_t(i)];
        const pc::Colour& c = pc::vga_palette[std::size_t(i)];
        EXPECT_EQ(int(c.r), support::widened(d.r)) << "entry " << i << ", red";
        EXPECT_EQ(int(c.g), support::widened(d.g)) << "entry " << i << ", green";
        EXPECT_EQ(int(c.b), support::widened(d.b)) << "entry " << i << ", blue";
    }
}

// The 8-bit values the EGA colours are published with: 00, 55, AA and FF.
TEST(Palette, SixBitsWidenToTheFullRange) {
    const struct {
        int index;
        std::uint8_t r, g, b;
    } cases[] = {{0, 0x00, 0x00, 0x00}, {1, 0x00, 0x00, 0xAA},  {6, 0xAA, 0x55, 0x00},
                 {8, 0x55, 0x55, 0x55}, {14, 0xFF, 0xFF, 0x55}, {15, 0xFF, 0xFF, 0xFF}};
    for (const auto& c : cases) {
        const pc::Colour& p = pc::vga_palette[std::size_t(c.index)];
        EXPECT_EQ(p.r, c.r) << "entry " << c.index;
        EXPECT_EQ(p.g, c.g) << "entry " << c.index;
        EXPECT_EQ(p.b, c.b) << "entry " << c.index;
    }
}

} // namespace
