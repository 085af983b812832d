// Which window pixels show each picture pixel, as SDL's software renderer chose them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/window/scaler.h"

namespace {

struct ScaleCase {
    int width, height;
};

class PrepareScaler : public testing::TestWithParam<ScaleCase> {};

// Both maps must agree: a picture pixel's window pixels are exactly those that show it, in
// order, so that a zone of the picture and the window rectangle sent for it match.
TEST_P(PrepareScaler, MapsEachWayAgree) {
    auto [l, h] = GetParam();
    pc::window::Scaler e;
    pc::window::prepare_scaler(e, {3, 5, l, h});
    ASSERT_EQ(int(e.column.size()), l);
    ASSERT_EQ(int(e.line.size()), h);
    auto check = [](const std::vector<std::uint16_t>& towards, const int* first, int source) {
        EXPECT_EQ(first[0], 0);
        EXPECT_EQ(first[source], int(towards.size()));
        for (int s = 0; s < source; ++s) {
            EXPECT_LE(first[s], first[s + 1]);
            for (int d = first[s]; d < first[s + 1]; ++d) EXPECT_EQ(towards[d], s) << d;
        }
    };
    check(e.column, e.first_column.data(), 320);
    check(e.line, e.first_row.data(), 200);
}

// Whole multiples, fractions either side of one, smaller than the picture, a single pixel.
INSTANTIATE_TEST_SUITE_P(Sizes, PrepareScaler,
                         testing::Values(ScaleCase{960, 720}, ScaleCase{800, 600},
                                         ScaleCase{321, 201}, ScaleCase{320, 200},
                                         ScaleCase{200, 150}, ScaleCase{1, 1}, ScaleCase{0, 0}));

} // namespace
