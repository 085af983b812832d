// The zone of the picture that changed between two frames, which the window redraws and a GIF
// frame stores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/display/changed_zone.h"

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
                    ZoneCase{"first_pixel", {{0, 0}}, {0, 0, 1, 1}},
                    ZoneCase{"last_pixel", {{319, 199}}, {319, 199, 320, 200}},
                    // Either side of an eight-pixel boundary, where the scan changes stride.
                    ZoneCase{"straddling", {{7, 3}, {8, 3}}, {7, 3, 9, 4}},
                    ZoneCase{"end_of_word", {{15, 50}}, {15, 50, 16, 51}},
                    // The box spans both: the left from one row, the right from another.
                    ZoneCase{"two_corners", {{300, 10}, {5, 150}}, {5, 10, 301, 151}},
                    ZoneCase{"whole_line", {{0, 100}, {160, 100}, {319, 100}}, {0, 100, 320, 101}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
