// Every frame the built programs present, held to the golden digests of tests/golden: one full
// turn and the first frames of the next, judged both in-process and by tools/golden-check.sh, the
// script other machines' builds are checked with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/run.h"

namespace {

// The published examples of FIPS 180-2 (one block, two blocks, a million bytes) and the empty
// message.
TEST(Sha256, GivesThePublishedDigests) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(support::sha256(reinterpret_cast<const std::uint8_t*>(c.message.data()),
                                  c.message.size()),
                  c.digest)
            << c.message.size() << " bytes";
}

support::Result check_with_script(const std::string& program, const std::string& raw) {
    auto l = support::launch(std::string(CUBES_SOURCE_DIR) + "/tools/golden-check.sh");
    l.arguments = {program, raw};
    return support::run(l);
}

class Golden : public testing::TestWithParam<const char*> {};

// Frame k of a headless run shows angle k mod 360: a full turn and two frames of the next.
TEST_P(Golden, EveryPresentedFrameIsTheGoldenOne) {
    std::string raw =
        support::temporary_directory(std::string("golden_") + GetParam()) + "/turn.raw";
    auto r = support::run(support::launch(GetParam(), {{"CUBES_DISPLAY", "none"},
                                                       {"CUBES_REFRESH", "0"},
                                                       {"CUBES_FRAMES", "362"},
                                                       {"CUBES_RECORD", raw}}));
    ASSERT_EQ(r.exit_status, 0) << r.errors;
    auto bytes = support::read_file(raw);
    ASSERT_EQ(bytes.size(), 362u * 64000u);
    EXPECT_TRUE(support::check_golden(GetParam(), bytes));
    auto script = check_with_script(GetParam(), raw);
    EXPECT_EQ(script.exit_status, 0) << script.errors;
    EXPECT_EQ(script.output,
              std::string("golden-check: ") + GetParam() + ": all 362 frames golden\n");
}

INSTANTIATE_TEST_SUITE_P(Three, Golden, testing::Values("wirecube", "facecube", "cullcube"));

// Both judges name a frame that differs by a single pixel, and refuse a partial frame.
TEST(GoldenCheck, NamesTheFrameThatDiffers) {
    std::string directory = support::temporary_directory("golden_fault");
    std::string raw = directory + "/turn.raw";
    auto r = support::run(support::launch("cullcube", {{"CUBES_DISPLAY", "none"},
                                                       {"CUBES_REFRESH", "0"},
                                                       {"CUBES_FRAMES", "12"},
                                                       {"CUBES_RECORD", raw}}));
    ASSERT_EQ(r.exit_status, 0) << r.errors;
    auto bytes = support::read_file(raw);
    ASSERT_EQ(bytes.size(), 12u * 64000u);
    bytes[10 * 64000 + 100 * 320 + 160] ^= 1;
    std::string changed = directory + "/changed.raw";
    {
        FILE* f = std::fopen(changed.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    auto result = support::check_golden("cullcube", bytes);
    EXPECT_FALSE(result);
    EXPECT_NE(
        std::string(result.message()).find("1 of 12 frames differ from the golden ones: frame 10"),
        std::string::npos)
        << result.message();
    auto script = check_with_script("cullcube", changed);
    EXPECT_EQ(script.exit_status, 1);
    EXPECT_EQ(script.errors,
              "golden-check: cullcube: 1 of 12 frames differ from the golden ones: frame 10\n");

    // The same frames given to another program's digests differ everywhere but where the two
    // programs draw alike.
    EXPECT_FALSE(support::check_golden("facecube", bytes));

    bytes[10 * 64000 + 100 * 320 + 160] ^= 1;
    EXPECT_TRUE(support::check_golden("cullcube", bytes));
    bytes.pop_back();
    EXPECT_FALSE(support::check_golden("cullcube", bytes));
    EXPECT_FALSE(support::check_golden("cullcube", {}));
}

} // namespace
