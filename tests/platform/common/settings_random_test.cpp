// The settings parser on many pseudo-random values from a fixed seed: arbitrary bytes, near
// misses of good values, and good values. It either accepts a value that reads as the setting
// documents, or refuses with one printable line that names the setting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "platform/common/settings.h"
#include "tests/support/oracle.h"

namespace {

using support::setting_names;
auto& values = support::setting_values;
constexpr auto read = support::read_setting;

struct Draw {
    std::mt19937 gen;
    explicit Draw(unsigned seed) : gen(seed) {}
    std::string bytes(int max) {
        std::string s(gen() % (max + 1), ' ');
        for (auto& c : s) c = char(1 + gen() % 255); // environment values hold no NUL
        return s;
    }
    // Values around the ones a setting takes: good ones, with junk before or after, signs,
    // spaces, huge numbers, non-UTF-8 bytes, or plain noise.
    std::string value() {
        static const char* const goods[] = {"auto",
                                            "window",
                                            "terminal",
                                            "none",
                                            "0",
                                            "1",
                                            "360",
                                            "70.086",
                                            "1000",
                                            "1",
                                            "0.5",
                                            "4:3",
                                            "1:1",
                                            "a.raw",
                                            "b.gif",
                                            "c.png",
                                            "f%04d.png",
                                            "18446744073709551615",
                                            "18446744073709551616",
                                            "99999999999999999999999",
                                            "1e3",
                                            "-1",
                                            "+5",
                                            " 5",
                                            "5 ",
                                            "0x10",
                                            "1.",
                                            ".5",
                                            "1000.0001",
                                            "999.9999",
                                            "\xff\xfe",
                                            "caf\xc3\xa9",
                                            "\xc3",
                                            "%d%d.png",
                                            "%100d.png",
                                            "%s.png",
                                            ".png",
                                            "/",
                                            "nan",
                                            "inf",
                                            ""};
        std::string v = goods[gen() % std::size(goods)];
        switch (gen() % 6) {
        case 0:
            return v;
        case 1:
            return v + bytes(3);
        case 2:
            return bytes(3) + v;
        case 3:
            return bytes(12);
        case 4:
            return std::string(gen() % 30 + 1, char('0' + gen() % 10)) + (gen() % 2 ? "" : v);
        default: {
            if (!v.empty()) v[gen() % v.size()] = char(1 + gen() % 255);
            return v;
        }
        }
    }
};

bool showable_line(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c >= 0x7f) return false;
    return !s.empty();
}

TEST(RandomSettings, TakeExactlyTheDocumentedValuesAndRefuseTheRestOnOneLine) {
    Draw t(2026);
    int accepted = 0, refused = 0;
    for (int n = 0; n < 50000; n++) {
        values.clear();
        // One setting under test, the others unset or good, so the refusal is its own.
        std::string name = setting_names[t.gen() % std::size(setting_names)];
        std::string v = t.value();
        values[name] = v;
        pc::Settings r;
        std::string error;
        bool ok = pc::read_settings(read, r, error);
        ASSERT_EQ(ok, support::acceptable_setting(name, v)) << name << "='" << v << "'";
        if (ok) {
            ++accepted;
            if (name == "CUBES_FRAMES") {
                ASSERT_TRUE(r.frames_set);
                ASSERT_EQ(r.frames, std::strtoull(v.c_str(), nullptr, 10)) << v;
            } else if (name == "CUBES_REFRESH") {
                ASSERT_NEAR(r.refresh, std::strtod(v.c_str(), nullptr), 1e-9) << v;
            } else if (name == "CUBES_RECORD") {
                ASSERT_EQ(r.recording, v);
            }
        } else {
            ++refused;
            ASSERT_TRUE(showable_line(error)) << error;
            ASSERT_EQ(error.rfind(name + "=", 0), 0u) << error;
            ASSERT_LT(error.size(), 400u);
        }
    }
    EXPECT_GT(accepted, 1500);
    EXPECT_GT(refused, 2500);
}

TEST(RandomSettings, SeveralBadSettingsAreReportedOneAtATime) {
    Draw t(5);
    for (int n = 0; n < 10000; n++) {
        values.clear();
        for (const char* name : setting_names)
            if (t.gen() % 2) values[name] = t.value();
        pc::Settings r;
        std::string error;
        bool ok = pc::read_settings(read, r, error);
        bool all_good = true;
        for (const auto& [name, v] : values)
            all_good = all_good && support::acceptable_setting(name, v);
        ASSERT_EQ(ok, all_good);
        if (!ok) {
            ASSERT_TRUE(showable_line(error)) << error;
            auto equal = error.find('=');
            ASSERT_NE(equal, std::string::npos);
            std::string name = error.substr(0, equal);
            ASSERT_TRUE(values.count(name)) << error;
            ASSERT_FALSE(support::acceptable_setting(name, values[name])) << error;
        }
    }
}

} // namespace
