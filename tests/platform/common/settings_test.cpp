// The stand-in's settings: what each accepts, and the one line a bad value gives.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/common/settings.h"

namespace {

std::map<std::string, std::string> env;

const char* read(const char* name) {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
}

TEST(Settings, DefaultsWhenNothingIsSet) {
    env.clear();
    pc::Settings r;
    std::string error;
    ASSERT_TRUE(pc::read_settings(read, r, error));
    EXPECT_EQ(r.display, pc::DisplayMode::automatic);
    EXPECT_FALSE(r.frames_set);
    EXPECT_DOUBLE_EQ(r.refresh, 70.086);
    EXPECT_TRUE(r.recording.empty());
    EXPECT_EQ(r.aspect, pc::Aspect::crt_4_3);
    EXPECT_FALSE(r.fullscreen);
}

TEST(Settings, ReadsEveryGoodValue) {
    env = {{"CUBES_DISPLAY", "terminal"}, {"CUBES_FRAMES", "18446744073709551615"},
           {"CUBES_REFRESH", "59.94"},    {"CUBES_RECORD", "out/frame%04d.png"},
           {"CUBES_ASPECT", "1:1"},       {"CUBES_FULLSCREEN", "1"}};
    pc::Settings r;
    std::string error;
    ASSERT_TRUE(pc::read_settings(read, r, error)) << error;
    EXPECT_EQ(r.display, pc::DisplayMode::terminal);
    EXPECT_TRUE(r.frames_set);
    EXPECT_EQ(r.frames, UINT64_MAX);
    EXPECT_DOUBLE_EQ(r.refresh, 59.94);
    EXPECT_EQ(r.recording, "out/frame%04d.png");
    EXPECT_EQ(r.recording_format, pc::RecordingFormat::png);
    EXPECT_EQ(r.aspect, pc::Aspect::square_1_1);
    EXPECT_TRUE(r.fullscreen);

    env = {{"CUBES_FRAMES", "0"}, {"CUBES_REFRESH", "0"}, {"CUBES_RECORD", "a%b.gif"}};
    ASSERT_TRUE(pc::read_settings(read, r, error)) << error;
    EXPECT_EQ(r.frames, 0u);
    EXPECT_EQ(r.refresh, 0.0);
    EXPECT_EQ(r.recording_format, pc::RecordingFormat::gif);
    // The extension decides the format, whatever the name before it looks like.
    env = {{"CUBES_RECORD", "turn.gif.raw"}};
    ASSERT_TRUE(pc::read_settings(read, r, error)) << error;
    EXPECT_EQ(r.recording_format, pc::RecordingFormat::raw);
}

struct Bad {
    const char* name;
    const char* value;
};

class RefusedSetting : public testing::TestWithParam<Bad> {};

TEST_P(RefusedSetting, NamesTheSettingOnOneLine) {
    env = {{GetParam().name, GetParam().value}};
    pc::Settings r;
    std::string error;
    EXPECT_FALSE(pc::read_settings(read, r, error));
    EXPECT_EQ(error.rfind(GetParam().name, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_NE(error.find("takes"), std::string::npos) << "says what it accepts: " << error;
}

INSTANTIATE_TEST_SUITE_P(
    Case, RefusedSetting,
    testing::Values(Bad{"CUBES_DISPLAY", ""}, Bad{"CUBES_DISPLAY", "Window"},
                    Bad{"CUBES_FRAMES", "abc"}, Bad{"CUBES_FRAMES", "-1"},
                    Bad{"CUBES_FRAMES", "12 "}, Bad{"CUBES_FRAMES", "+5"},
                    Bad{"CUBES_FRAMES", "18446744073709551616"}, Bad{"CUBES_REFRESH", "0.5"},
                    Bad{"CUBES_REFRESH", "1e3"}, Bad{"CUBES_REFRESH", "70."},
                    Bad{"CUBES_REFRESH", "1000.5"}, Bad{"CUBES_REFRESH", "nan"},
                    Bad{"CUBES_RECORD", ""}, Bad{"CUBES_RECORD", "film.mp4"},
                    Bad{"CUBES_RECORD", ".png"}, Bad{"CUBES_RECORD", "f%d%d.png"},
                    Bad{"CUBES_RECORD", "f%s.png"}, Bad{"CUBES_RECORD", "100%.png"},
                    Bad{"CUBES_ASPECT", "16:9"}, Bad{"CUBES_FULLSCREEN", "yes"},
                    Bad{"CUBES_FULLSCREEN", "\xff"}));

TEST(Settings, ShowsAnUnprintableValueEscaped) {
    env = {{"CUBES_ASPECT", "4:3\x1b[2J\xc3"}};
    pc::Settings r;
    std::string error;
    EXPECT_FALSE(pc::read_settings(read, r, error));
    EXPECT_NE(error.find("4:3\\x1b[2J\\xc3"), std::string::npos) << error;
}

} // namespace
