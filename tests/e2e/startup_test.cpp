// A run loads the display and image libraries its settings ask for, and no other: the dynamic
// loader's own account (LD_DEBUG=libs) of every library it initialises.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/support/needs.h"
#include "tests/support/run.h"

namespace {

struct Loading {
    const char* name;
    const char* record;   // CUBES_RECORD file name, or empty
    const char* expected; // the one library of the three that is loaded, or empty
};

class LibrariesLoaded : public testing::TestWithParam<Loading> {};

TEST_P(LibrariesLoaded, AreOnlyTheOnesTheSettingsAskFor) {
    std::string directory = support::temporary_directory(GetParam().name);
    std::vector<std::pair<std::string, std::string>> env = {{"CUBES_DISPLAY", "none"},
                                                            {"CUBES_REFRESH", "0"},
                                                            {"CUBES_FRAMES", "1"},
                                                            {"LD_DEBUG", "libs"}};
    if (*GetParam().record) env.push_back({"CUBES_RECORD", directory + "/" + GetParam().record});
    auto r = support::run(support::launch("cullcube", env));
    bool skipped =
        r.exit_status == 1 && r.errors.find("not part of this build") != std::string::npos;
    CUBES_NEEDS(!skipped, "this recording is not part of this build");
    ASSERT_EQ(r.exit_status, 0) << r.errors;
    const std::pair<const char*, const char*> libraries[] = {
        {"SDL", "libSDL2"}, {"png", "libpng"}, {"gif", "libgif"}};
    for (auto [key, file] : libraries) {
        bool loaded =
            std::regex_search(r.errors, std::regex(std::string("calling init: .*") + file));
        EXPECT_EQ(loaded, std::string(GetParam().expected) == key) << file;
    }
    EXPECT_TRUE(std::regex_search(r.errors, std::regex("calling init: .*libc\\.so")))
        << "the loader's account is missing: " << r.errors.substr(0, 200);
}

INSTANTIATE_TEST_SUITE_P(Case, LibrariesLoaded,
                         testing::Values(Loading{"headless", "", ""}, Loading{"raw", "one.raw", ""},
                                         Loading{"png", "one.png", "png"},
                                         Loading{"gif", "one.gif", "gif"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A module that is there but cannot be loaded (copied without its library, or damaged) says so
// and why, on one line, rather than claiming the format is not part of this build.
TEST(Modules, OneThatCannotBeLoadedSaysWhyOnOneLine) {
    std::string directory = support::temporary_directory("unloadable");
    std::filesystem::copy_file(support::program_path("cullcube"), directory + "/cullcube");
    std::ofstream(directory + "/cubes_gif.so") << "not a shared object";
    auto r = support::run(
        support::launch(directory + "/cullcube", {{"CUBES_DISPLAY", "none"},
                                                  {"CUBES_REFRESH", "0"},
                                                  {"CUBES_FRAMES", "1"},
                                                  {"CUBES_RECORD", directory + "/one.gif"}}));
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.errors.find("GIF recording cannot be loaded: "), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("cubes_gif.so"), std::string::npos) << r.errors;
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
    EXPECT_FALSE(std::filesystem::exists(directory + "/one.gif"));
}

} // namespace
