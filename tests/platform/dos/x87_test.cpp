// The same programs built for the x87 (32-bit, precision control at double) show the same
// frames as this build, and the golden ones: float stores and double intermediates as written,
// on a real FPU.
#include <gtest/gtest.h>

#include "tests/platform/dos/frames.h"

namespace {

class X87 : public testing::TestWithParam<const char*> {};

TEST_P(X87, ShowsTheSameTurnAsThisBuild) {
    auto expected = dos_test::linux_turn(GetParam());
    ASSERT_EQ(expected.size(), dos_test::turn * dos_test::frame_bytes);
    auto seen = dos_test::linux_turn(std::string(CUBES_X87_DIR) + "/" + GetParam());
    EXPECT_EQ(dos_test::difference(expected, seen), "");
    EXPECT_EQ(dos_test::golden_difference(GetParam(), seen), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, X87, testing::Values("wirecube", "facecube", "cullcube"));

} // namespace
