// What the window rewrites between two refreshes: the zone of the picture that changed, and
// which window pixels show each picture pixel.
#include <gtest/gtest.h>

#include <vector>

#include "platform/window/scaler.h"

namespace {

struct Point {
    int x, y;
};

struct ZoneCase {
    const char* name;
    std::vector<Point> changes;
    pc::Zone expected_value;
};

class ChangedZone : public testing::TestWithParam<ZoneCase> {};

TEST_P(ChangedZone, HoldsEveryChangedPixelAndNoMore) {
    std::vector<std::uint8_t> before(64000, 7), after(64000, 7);
    for (auto [x, y] : GetParam().changes) after[std::size_t(y) * 320 + std::size_t(x)] = 8;
    pc::Zone z = pc::changed_zone(before.data(), after.data());
    const pc::Zone& a = GetParam().expected_value;
    if (pc::is_empty(a)) {
        EXPECT_TRUE(pc::is_empty(z));
        return;
    }
    EXPECT_EQ(z.left, a.left);
    EXPECT_EQ(z.top, a.top);
    EXPECT_EQ(z.right, a.right);
    EXPECT_EQ(z.bottom, a.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Case, ChangedZone,
    testing::Values(ZoneCase{"nothing", {}, {0, 0, 0, 0}},
                    ZoneCase{"premier_pixel", {{0, 0}}, {0, 0, 1, 1}},
                    ZoneCase{"last_pixel", {{319, 199}}, {319, 199, 320, 200}},
                    // Either side of an eight-pixel boundary, where the scan changes stride.
                    ZoneCase{"straddling", {{7, 3}, {8, 3}}, {7, 3, 9, 4}},
                    ZoneCase{"end_of_word", {{15, 50}}, {15, 50, 16, 51}},
                    // The box spans both: the left from one row, the right from another.
                    ZoneCase{"two_corners", {{300, 10}, {5, 150}}, {5, 10, 301, 151}},
                    ZoneCase{
                        "whole_line", {{0, 100}, {160, 100}, {319, 100}}, {0, 100, 320, 101}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScaleCase {
    int width, height;
};

class PrepareScaler : public testing::TestWithParam<ScaleCase> {};

// Both maps must agree: a picture pixel's window pixels are exactly those that show it, in
// order, so that a zone of the picture and the window rectangle sent for it match.
TEST_P(PrepareScaler, MapsEachWayAgree) {
    auto [l, h] = GetParam();
    pc::Scaler e;
    pc::prepare_scaler(e, {3, 5, l, h});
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
