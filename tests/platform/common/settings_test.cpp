// The settings table and its one parser, on each machine: what each setting accepts, which
// machines take it and by which name, and the one line a bad value or a setting given twice
// gets, its value shortened to fit and its words never. Fixed cases first, then many
// pseudo-random values from fixed seeds, held to the documented values (tests/support).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "platform/common/settings.h"
#include "tests/support/settings_oracle.h"

namespace {

using pc::Platform;
using support::GivenSettings;

const Platform machines[] = {Platform::standin, Platform::dos, Platform::web};

struct Read {
    bool ok = false;
    std::string message;
    pc::Settings settings;
    // What it was given, which the recording's path points into, as an environment's would.
    std::shared_ptr<const GivenSettings> given;
};

// The machine's parser on what it is given, with a message of room bytes.
Read read(Platform machine, const GivenSettings& given, std::size_t room = 4608) {
    Read r;
    r.given = std::make_shared<const GivenSettings>(given);
    std::string message(room, '#');
    r.ok =
        pc::read_settings(machine, support::source_of(*r.given), r.settings, message.data(), room);
    r.message = message.c_str();
    return r;
}

const char* machine_name(Platform m) {
    return m == Platform::standin ? "standin" : m == Platform::dos ? "dos" : "web";
}

TEST(Settings, DefaultsWhenNothingIsSet) {
    for (Platform m : machines) {
        SCOPED_TRACE(machine_name(m));
        Read r = read(m, {});
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.message, "");
        EXPECT_EQ(r.settings.display, pc::DisplayMode::automatic);
        EXPECT_FALSE(r.settings.frames_set);
        EXPECT_DOUBLE_EQ(r.settings.refresh, 70.086);
        EXPECT_EQ(r.settings.recording, nullptr);
        EXPECT_EQ(r.settings.aspect, pc::Aspect::crt_4_3);
        EXPECT_FALSE(r.settings.fullscreen);
    }
}

TEST(Settings, ReadsEveryGoodValue) {
    GivenSettings given = {{"CUBES_DISPLAY", "terminal"}, {"CUBES_FRAMES", "18446744073709551615"},
                           {"CUBES_REFRESH", "59.94"},    {"CUBES_RECORD", "out/frame%04d.png"},
                           {"CUBES_ASPECT", "1:1"},       {"CUBES_FULLSCREEN", "1"}};
    Read r = read(Platform::standin, given);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.settings.display, pc::DisplayMode::terminal);
    EXPECT_TRUE(r.settings.frames_set);
    EXPECT_EQ(r.settings.frames, UINT64_MAX);
    EXPECT_DOUBLE_EQ(r.settings.refresh, 59.94);
    // The path is the environment's own, not a copy.
    EXPECT_EQ(r.settings.recording, (*r.given)[3].second.c_str());
    EXPECT_EQ(r.settings.recording_format, pc::RecordingFormat::png);
    EXPECT_EQ(r.settings.aspect, pc::Aspect::square_1_1);
    EXPECT_TRUE(r.settings.fullscreen);

    r = read(Platform::standin,
             {{"CUBES_FRAMES", "0"}, {"CUBES_REFRESH", "0"}, {"CUBES_RECORD", "a%b.gif"}});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.settings.frames, 0u);
    EXPECT_EQ(r.settings.refresh, 0.0);
    EXPECT_EQ(r.settings.recording_format, pc::RecordingFormat::gif);
    // The extension decides the format, whatever the name before it looks like.
    r = read(Platform::standin, {{"CUBES_RECORD", "turn.gif.raw"}});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.settings.recording_format, pc::RecordingFormat::raw);
}

struct Bad {
    Platform machine;
    const char* name;
    std::string value;
};

class RefusedSetting : public testing::TestWithParam<Bad> {};

TEST_P(RefusedSetting, NamesTheSettingAndWhatItTakesOnOneLine) {
    const Bad& b = GetParam();
    Read r = read(b.machine, {{b.name, b.value}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.rfind(std::string(b.name) + "='", 0), 0u) << r.message;
    EXPECT_EQ(r.message.find('\n'), std::string::npos);
    EXPECT_NE(r.message.find("' is not valid; it takes "), std::string::npos) << r.message;
}

INSTANTIATE_TEST_SUITE_P(Standin, RefusedSetting,
                         testing::Values(Bad{Platform::standin, "CUBES_DISPLAY", ""},
                                         Bad{Platform::standin, "CUBES_DISPLAY", "Window"},
                                         Bad{Platform::standin, "CUBES_FRAMES", "abc"},
                                         Bad{Platform::standin, "CUBES_FRAMES", "-1"},
                                         Bad{Platform::standin, "CUBES_FRAMES", "12 "},
                                         Bad{Platform::standin, "CUBES_FRAMES", "+5"},
                                         Bad{Platform::standin, "CUBES_FRAMES",
                                             "18446744073709551616"},
                                         Bad{Platform::standin, "CUBES_REFRESH", "0.5"},
                                         Bad{Platform::standin, "CUBES_REFRESH", "1e3"},
                                         Bad{Platform::standin, "CUBES_REFRESH", "70."},
                                         Bad{Platform::standin, "CUBES_REFRESH", "1000.5"},
                                         Bad{Platform::standin, "CUBES_REFRESH", "nan"},
                                         Bad{Platform::standin, "CUBES_RECORD", ""},
                                         Bad{Platform::standin, "CUBES_RECORD", "film.mp4"},
                                         Bad{Platform::standin, "CUBES_RECORD", ".png"},
                                         Bad{Platform::standin, "CUBES_RECORD", "f%d%d.png"},
                                         Bad{Platform::standin, "CUBES_RECORD", "f%s.png"},
                                         Bad{Platform::standin, "CUBES_RECORD", "100%.png"},
                                         Bad{Platform::standin, "CUBES_ASPECT", "16:9"},
                                         Bad{Platform::standin, "CUBES_FULLSCREEN", "yes"},
                                         Bad{Platform::standin, "CUBES_FULLSCREEN", "\xff"}));

// What a page's address can hold and an environment cannot: a NUL byte, which ends nothing.
INSTANTIATE_TEST_SUITE_P(Web, RefusedSetting,
                         testing::Values(Bad{Platform::web, "frames", std::string("5\0junk", 6)},
                                         Bad{Platform::web, "frames", std::string("5\0", 2)},
                                         Bad{Platform::web, "aspect", std::string("1:1\0xyz", 7)},
                                         Bad{Platform::web, "refresh", std::string("0\0abc", 5)},
                                         Bad{Platform::web, "refresh", "1000.01"},
                                         Bad{Platform::web, "frames", ""}));

TEST(Settings, ShowsAnUnprintableValueEscaped) {
    Read r = read(Platform::standin, {{"CUBES_ASPECT", "4:3\x1b[2J\xc3"}});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("'4:3\\x1b[2J\\xc3'"), std::string::npos) << r.message;
    r = read(Platform::web, {{"frames", std::string("5\0junk", 6)}});
    EXPECT_EQ(r.message, "frames='5\\x00junk' is not valid; it takes a whole number of frames, "
                         "0 or more");
}

// A page may follow the display's own refresh instead of a rate; the stand-in has no such
// display to follow, and says what it takes.
TEST(Settings, APageMayFollowTheDisplaysOwnRefresh) {
    Read r = read(Platform::web, {{"refresh", "display"}});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(r.settings.refresh_display);
    EXPECT_FALSE(read(Platform::web, {{"refresh", "60"}}).settings.refresh_display);
    EXPECT_FALSE(read(Platform::web, {}).settings.refresh_display);
    for (const char* v : {"Display", "display ", "displays", "disp", ""}) {
        r = read(Platform::web, {{"refresh", v}});
        EXPECT_FALSE(r.ok) << v;
        EXPECT_EQ(r.message, std::string("refresh='") + v +
                                 "' is not valid; it takes a refresh rate in Hz from 1 to 1000 "
                                 "(such as 70.086), 0 for no pacing, or display for the "
                                 "display's own");
    }
    r = read(Platform::standin, {{"CUBES_REFRESH", "display"}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "CUBES_REFRESH='display' is not valid; it takes a refresh rate in Hz "
                         "from 1 to 1000 (such as 70.086), or 0 for no pacing");
    EXPECT_FALSE(read(Platform::web, {{"refresh", "display"}, {"refresh", "60"}}).ok);
}

// Each machine takes the settings of its table rows, by the names it is given them under, and
// passes over the rest as it does any variable of the environment.
TEST(Settings, EachMachineTakesItsOwnSettingsByItsOwnNames) {
    const GivenSettings everything = {
        {"CUBES_DISPLAY", "vga"},  {"CUBES_FRAMES", "7"},    {"CUBES_REFRESH", "2000"},
        {"CUBES_RECORD", "x.bmp"}, {"CUBES_ASPECT", "16:9"}, {"CUBES_FULLSCREEN", "2"},
        {"frames", "9"},           {"refresh", "60"},        {"aspect", "1:1"}};
    struct Case {
        Platform machine;
        const char* refused; // the first setting refused, "" for none
    } cases[] = {
        {Platform::standin, "CUBES_DISPLAY"}, {Platform::dos, "CUBES_RECORD"}, {Platform::web, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(machine_name(c.machine));
        Read r = read(c.machine, everything);
        EXPECT_EQ(r.ok, !*c.refused);
        EXPECT_EQ(r.message.substr(0, r.message.find('=')), r.ok ? "" : c.refused);
        if (c.machine == Platform::web) {
            EXPECT_EQ(r.settings.frames, 9u);
            EXPECT_DOUBLE_EQ(r.settings.refresh, 60);
            EXPECT_EQ(r.settings.aspect, pc::Aspect::square_1_1);
        }
    }
    // DOS takes its two and no other: the display, refresh, aspect and full screen are the
    // real PC's.
    Read dos = read(Platform::dos, {{"CUBES_DISPLAY", "vga"},
                                    {"CUBES_FRAMES", "7"},
                                    {"CUBES_REFRESH", "2000"},
                                    {"CUBES_RECORD", "C:\\T.RAW"},
                                    {"CUBES_ASPECT", "16:9"},
                                    {"CUBES_FULLSCREEN", "2"}});
    ASSERT_TRUE(dos.ok) << dos.message;
    EXPECT_EQ(dos.settings.frames, 7u);
    EXPECT_STREQ(dos.settings.recording, "C:\\T.RAW");
    // The page does not know the environment's names, nor the stand-in the page's.
    EXPECT_FALSE(read(Platform::web, {{"CUBES_FRAMES", "7"}}).settings.frames_set);
    EXPECT_FALSE(read(Platform::standin, {{"frames", "7"}}).settings.frames_set);
    for (std::size_t k = 0; k < pc::setting_count; ++k) {
        const pc::Setting& s = pc::setting_table[k];
        EXPECT_EQ(s.page_name != nullptr, (s.machines & unsigned(Platform::web)) != 0)
            << s.variable;
    }
}

// One rule for CUBES_FRAMES on every machine: the same values taken, the same words refused.
TEST(Settings, FramesAreTakenAndWordedAlikeOnEveryMachine) {
    for (const char* v :
         {"0", "360", "007", "18446744073709551615", "18446744073709551616", "99999999999999999999",
          "", "-1", "+1", " 1", "1 ", "1.5", "36O", "0x10", "ab'c", "\t", "\xe9t\xe9"}) {
        SCOPED_TRACE(std::string("CUBES_FRAMES='") + v + "'");
        Read standin = read(Platform::standin, {{"CUBES_FRAMES", v}});
        Read dos = read(Platform::dos, {{"CUBES_FRAMES", v}});
        Read web = read(Platform::web, {{"frames", v}});
        EXPECT_EQ(dos.ok, standin.ok);
        EXPECT_EQ(web.ok, standin.ok);
        EXPECT_EQ(dos.message, standin.message);
        if (standin.ok)
            EXPECT_EQ(web.message, "");
        else
            EXPECT_EQ("CUBES_FRAMES" + web.message.substr(6), standin.message);
        if (standin.ok) {
            EXPECT_TRUE(dos.settings.frames_set);
            EXPECT_EQ(dos.settings.frames, standin.settings.frames);
            EXPECT_EQ(web.settings.frames, standin.settings.frames);
        }
    }
}

// A setting given twice (a page's address can say frames=5&frames=abc) is refused, whichever
// value is good: the run would otherwise go by one the user may not have meant.
TEST(Settings, ASettingGivenTwiceIsRefused) {
    Read r = read(Platform::web, {{"frames", "5"}, {"aspect", "1:1"}, {"frames", "abc"}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "frames is given twice ('5', then 'abc'); it takes one value: a whole "
                         "number of frames, 0 or more");
    EXPECT_FALSE(read(Platform::web, {{"refresh", "60"}, {"refresh", "60"}}).ok);
    r = read(Platform::standin,
             {{"CUBES_FRAMES", "5"}, {"CUBES_FRAMES", "5"}, {"CUBES_FRAMES", "6"}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.rfind("CUBES_FRAMES is given twice ('5', then '5')", 0), 0u) << r.message;
}

// DOS names as DOS holds them: 8.3 names of the characters DOS allows, no wildcard, no device,
// 79 characters in all, in either case; anything else would be changed by DOS (cut to 8.3,
// or a device opened) or, under DOSBox, make a host file DOS could never name.
TEST(Settings, DosRecordsARawFileDosCanHold) {
    struct Case {
        std::string path;
        bool ok;
    } cases[] = {
        {"C:\\TOUR.RAW", true},
        {"tour.raw", true},
        {"A:T.Raw", true},
        {"..\\T.RAW", true},
        {".\\OUT\\T.RAW", true},
        {"C:\\GAMES.1\\A~1\\T.RAW", true},
        {"C:\\12345678\\ABCDEFGH.RAW", true},
        {"\\{X}\\#1!.raw", true},
        {"C:\\CAF\x82.RAW", true},
        {".raw", false},
        {"C:\\TOUR.PNG", false},
        {"C:\\T.GIF", false},
        {"C:\\TOUR", false},
        {"C:\\RAW", false},
        {"T.RAW ", false},
        {"T.RAW\\", false},
        {"C:\\T?.RAW", false},
        {"C:\\T*.RAW", false},
        {"C:\\ABCDEFGHI.RAW", false},
        {"C:\\LONGDIRNAME\\T.RAW", false},
        {"C:\\DIR.EXTN\\T.RAW", false},
        {"C:\\A B.RAW", false},
        {"C:\\A+B.RAW", false},
        {"C:\\A\"B.RAW", false},
        {"C:\\A[1].RAW", false},
        {"C:\\A;B.RAW", false},
        {"C:\\A|B.RAW", false},
        {"C:\\A=B.RAW", false},
        {"C:\\A,B.RAW", false},
        {"C:\\A<B.RAW", false},
        {"C:/T.RAW", false},
        {"C:\\\\T.RAW", false},
        {"C:\\T.RAW.RAW", false},
        {"1:\\T.RAW", false},
        {"C:\\CON.RAW", false},
        {"C:\\nul.raw", false},
        {"C:\\COM1\\T.RAW", false},
        {"C:\\LPT3.RAW", false},
        {"C:\\CLOCK$.RAW", false},
        {"C:\\CONSOLE.RAW", true},
        {"C:\\T\x01.RAW", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(support::acceptable_setting(Platform::dos, "CUBES_RECORD", c.path), c.ok)
            << "the oracle disagrees with the case";
        Read r = read(Platform::dos, {{"CUBES_RECORD", c.path}}, 240);
        EXPECT_EQ(r.ok, c.ok) << r.message;
        if (c.ok) {
            EXPECT_EQ(r.settings.recording, c.path);
            EXPECT_EQ(r.settings.recording_format, pc::RecordingFormat::raw);
        } else {
            // A DOS path is shown with its backslashes as they are, whole when it fits.
            EXPECT_EQ(r.message.rfind("CUBES_RECORD='", 0), 0u) << r.message;
            EXPECT_NE(r.message.find("' is not valid; it takes a file path ending in .raw that DOS "
                                     "can hold"),
                      std::string::npos)
                << r.message;
        }
    }
    Read shown = read(Platform::dos, {{"CUBES_RECORD", "C:\\T?.RAW"}}, 240);
    EXPECT_EQ(shown.message.rfind("CUBES_RECORD='C:\\T?.RAW' is not valid", 0), 0u)
        << shown.message;
    // 79 characters are the most.
    std::string longest =
        "C:\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\AAAAAAAA\\T.RAW";
    longest.insert(3, std::string(79 - longest.size() - 1, 'B') + "\\");
    ASSERT_EQ(longest.size(), 79u);
    EXPECT_TRUE(read(Platform::dos, {{"CUBES_RECORD", longest}}).ok) << longest;
    longest.insert(3, "B");
    EXPECT_FALSE(read(Platform::dos, {{"CUBES_RECORD", longest}}).ok) << longest;
}

// However long the value, the line fits the room the machine gives it (DOS prints at most a
// few lines of 80 columns) and keeps its words whole, what the setting takes above all: the
// value alone is shortened, in its middle, its beginning and end kept.
TEST(Settings, ALongValueIsShortenedNeverTheWords) {
    struct Case {
        Platform machine;
        const char* name;
        std::string value;
    } cases[] = {
        {Platform::dos, "CUBES_FRAMES", std::string(230, '9') + "x"},
        {Platform::dos, "CUBES_RECORD", "C:\\" + std::string(140, 'D') + "\\T.RAW"},
        {Platform::dos, "CUBES_RECORD", std::string(100, '\x01') + "\\T.RAW"},
        {Platform::standin, "CUBES_ASPECT", std::string(10000, 'x') + "END"},
        {Platform::web, "refresh", "7" + std::string(5000, '\xff')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t room = c.machine == Platform::dos ? 240 : 4608;
        Read r = read(c.machine, {{c.name, c.value}}, room);
        ASSERT_FALSE(r.ok);
        EXPECT_LT(r.message.size(), room);
        const char* accepts = nullptr;
        for (std::size_t k = 0; k < pc::setting_count; ++k)
            if ((pc::setting_table[k].machines & unsigned(c.machine)) &&
                std::string(pc::name_on(pc::setting_table[k], c.machine)) == c.name)
                accepts = pc::setting_table[k].accepts;
        ASSERT_NE(accepts, nullptr);
        std::string end = std::string("' is not valid; it takes ") + accepts;
        ASSERT_GE(r.message.size(), end.size()) << r.message;
        EXPECT_EQ(r.message.substr(r.message.size() - end.size()), end) << r.message;
        std::string shown = r.message.substr(0, r.message.size() - end.size());
        EXPECT_NE(shown.find("..."), std::string::npos) << r.message;
        // Nearly all the room is used: the value is shortened only as much as it must be.
        EXPECT_GT(r.message.size() + 8, room) << r.message;
    }
    // The shortened value keeps its start and its end: with a path, the file's name.
    Read r =
        read(Platform::dos, {{"CUBES_RECORD", "C:\\" + std::string(140, 'D') + "\\T.RAW"}}, 240);
    EXPECT_NE(r.message.find("CUBES_RECORD='C:\\DDD"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("DDD\\T.RAW' is not valid"), std::string::npos) << r.message;
}

// Pseudo-random values around the good ones: junk before or after, signs, spaces, huge
// numbers, non-UTF-8 bytes, NUL bytes where the machine can be given them, or plain noise.
struct Draw {
    std::mt19937 gen;
    bool nul;
    Draw(unsigned seed, bool with_nul) : gen(seed), nul(with_nul) {}
    std::string bytes(int max) {
        std::string s(gen() % (max + 1), ' ');
        for (auto& c : s) c = char(nul ? gen() % 256 : 1 + gen() % 255);
        return s;
    }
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
                                            "0.5",
                                            "4:3",
                                            "1:1",
                                            "a.raw",
                                            "b.gif",
                                            "c.png",
                                            "f%04d.png",
                                            "C:\\T.RAW",
                                            "..\\OUT\\T.RAW",
                                            "T?.RAW",
                                            "CON.RAW",
                                            "ABCDEFGHI.RAW",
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
            if (!v.empty()) v[gen() % v.size()] = char(nul ? gen() % 256 : 1 + gen() % 255);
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
    for (Platform m : machines) {
        SCOPED_TRACE(machine_name(m));
        Draw t(2026, m == Platform::web);
        std::vector<std::string> names = support::setting_names(m);
        int accepted = 0, refused = 0;
        for (int n = 0; n < 50000; n++) {
            // One setting under test, so the refusal is its own.
            std::string name = names[t.gen() % names.size()];
            std::string v = t.value();
            Read r = read(m, {{name, v}}, m == Platform::dos ? 240 : 4608);
            ASSERT_EQ(r.ok, support::acceptable_setting(m, name, v)) << name << "='" << v << "'";
            if (r.ok) {
                ++accepted;
                if (name == "CUBES_FRAMES" || name == "frames") {
                    ASSERT_TRUE(r.settings.frames_set);
                    ASSERT_EQ(r.settings.frames, std::strtoull(v.c_str(), nullptr, 10)) << v;
                } else if (name == "CUBES_REFRESH" || name == "refresh") {
                    ASSERT_NEAR(r.settings.refresh, std::strtod(v.c_str(), nullptr), 1e-9) << v;
                } else if (name == "CUBES_RECORD") {
                    ASSERT_EQ(r.settings.recording, v);
                }
            } else {
                ++refused;
                ASSERT_TRUE(showable_line(r.message)) << r.message;
                ASSERT_EQ(r.message.rfind(name + "='", 0), 0u) << r.message;
                ASSERT_LT(r.message.size(), 400u);
            }
        }
        EXPECT_GT(accepted, 1500);
        EXPECT_GT(refused, 2500);
    }
}

TEST(RandomSettings, SeveralBadSettingsAreReportedOneAtATime) {
    for (Platform m : machines) {
        SCOPED_TRACE(machine_name(m));
        Draw t(5, m == Platform::web);
        for (int n = 0; n < 10000; n++) {
            GivenSettings given;
            for (const std::string& name : support::setting_names(m))
                if (t.gen() % 2) given.push_back({name, t.value()});
            Read r = read(m, given);
            bool all_good = true;
            for (const auto& [name, v] : given)
                all_good = all_good && support::acceptable_setting(m, name, v);
            ASSERT_EQ(r.ok, all_good);
            if (!r.ok) {
                ASSERT_TRUE(showable_line(r.message)) << r.message;
                auto equal = r.message.find('=');
                ASSERT_NE(equal, std::string::npos);
                std::string name = r.message.substr(0, equal);
                auto refused = std::find_if(given.begin(), given.end(),
                                            [&](const auto& g) { return g.first == name; });
                ASSERT_NE(refused, given.end()) << r.message;
                ASSERT_FALSE(support::acceptable_setting(m, name, refused->second)) << r.message;
            }
        }
    }
}

} // namespace
