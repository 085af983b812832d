// Every setting given values it does not take: empty, negative, huge, not a number, a good
// value with junk after it, bytes that are not UTF-8. The program stops before anything opens,
// with status 2 and one printable line naming the setting and what it takes.
#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace {

struct Setting {
    const char* name;
    const char* good; // a value it takes, for the junk to follow
};

const Setting settings[] = {
    {"CUBES_DISPLAY", "none"}, {"CUBES_FRAMES", "10"},  {"CUBES_REFRESH", "70.086"},
    {"CUBES_RECORD", "x.raw"}, {"CUBES_ASPECT", "4:3"}, {"CUBES_FULLSCREEN", "1"},
};

std::vector<std::string> bad_values(const std::string& name, const std::string& good) {
    std::vector<std::string> v = {"",
                                  "-1",
                                  "99999999999999999999999999999",
                                  std::string(5000, '7'),
                                  "abc",
                                  good + "x",
                                  good + " ",
                                  good + "\n",
                                  "\xff\xfe",
                                  good + "\xc3",
                                  "\xc3\xa9t\xc3\xa9"};
    // A sign or a space before a good value is junk, except in a path, where it names a file.
    if (name != "CUBES_RECORD") v.insert(v.end(), {"-" + good, "+" + good, " " + good});
    return v;
}

bool printable(const std::string& s) {
    for (unsigned char c : s)
        if ((c < 0x20 || c >= 0x7f) && c != '\n') return false;
    return true;
}

class BadSetting : public testing::TestWithParam<const char*> {};

TEST_P(BadSetting, StopsWithStatusTwoAndOneLineBeforeAnythingOpens) {
    std::string program = GetParam();
    std::string directory = support::temporary_directory("settings_" + program);
    for (const auto& r : settings) {
        for (const auto& v : bad_values(r.name, r.good)) {
            // Everything else good, with a display and a recording that would open.
            std::vector<std::pair<std::string, std::string>> env = {
                {"CUBES_DISPLAY", "none"},
                {"CUBES_REFRESH", "0"},
                {"CUBES_FRAMES", "5"},
                {"CUBES_RECORD", directory + "/turn.raw"}};
            for (auto& e : env)
                if (e.first == r.name) e.second = v;
            if (std::string(r.name) == "CUBES_ASPECT" || std::string(r.name) == "CUBES_FULLSCREEN")
                env.emplace_back(r.name, v);
            auto l = support::launch(program, env);
            l.seconds_limit = 10;
            auto res = support::run(l);
            std::string cases = std::string(r.name) + "='" + v.substr(0, 40) + "'";
            EXPECT_EQ(res.exit_status, 2) << cases << "\n" << res.errors;
            std::string start = program + ": " + r.name + "='";
            EXPECT_EQ(res.errors.rfind(start, 0), 0u) << cases << "\n" << res.errors;
            EXPECT_EQ(res.errors.find('\n'), res.errors.size() - 1) << cases;
            EXPECT_NE(res.errors.find("it takes"), std::string::npos) << res.errors;
            EXPECT_TRUE(printable(res.errors)) << cases;
            EXPECT_EQ(res.output, "") << cases;
            EXPECT_TRUE(support::files(directory).empty()) << cases << ": a recording was started";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Three, BadSetting, testing::Values("wirecube", "facecube", "cullcube"));

} // namespace
