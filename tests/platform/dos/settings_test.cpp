// The DOS machine's settings checker, compiled here, holds the stand-in's checks and words for
// CUBES_FRAMES, and takes a recording only as a .raw file, named in either case as DOS names go.
#include <gtest/gtest.h>
#include <string>

#include "platform/dos/settings.h"
#include "platform/common/settings.h"

namespace {

const char* frames_value = nullptr;
const char* record_value = nullptr;

const char* get(const char* name) {
    std::string n = name;
    if (n == "CUBES_FRAMES") return frames_value;
    if (n == "CUBES_RECORD") return record_value;
    return nullptr;
}

struct Read {
    bool ok;
    std::string message;
    dos::Settings settings;
};

Read read_dos(const char* frames, const char* record) {
    frames_value = frames;
    record_value = record;
    Read r;
    char message[320] = "untouched";
    r.ok = dos::read_settings(get, r.settings, message, sizeof message);
    r.message = r.ok ? "" : message;
    return r;
}

TEST(DosSettings, FramesAreCheckedAndWordedAsTheStandInChecksThem) {
    for (const char* v :
         {"0", "360", "007", "18446744073709551615", "18446744073709551616", "99999999999999999999",
          "", "-1", "+1", " 1", "1 ", "1.5", "36O", "0x10", "ab'c", "\t", "\xe9t\xe9"}) {
        SCOPED_TRACE(std::string("CUBES_FRAMES='") + v + "'");
        Read d = read_dos(v, nullptr);
        pc::Settings linux_settings;
        std::string linux_message;
        bool linux_ok = pc::read_settings(get, linux_settings, linux_message);
        EXPECT_EQ(d.ok, linux_ok);
        EXPECT_EQ(d.message, linux_message);
        if (d.ok) {
            EXPECT_TRUE(d.settings.frames_set);
            EXPECT_EQ(d.settings.frames, linux_settings.frames);
        }
    }
}

TEST(DosSettings, UnsetMeansNoLimitAndNoRecording) {
    Read d = read_dos(nullptr, nullptr);
    EXPECT_TRUE(d.ok);
    EXPECT_FALSE(d.settings.frames_set);
    EXPECT_EQ(d.settings.record, nullptr);
}

TEST(DosSettings, RecordingIsARawFileInEitherCase) {
    struct Case {
        const char* path;
        bool ok;
    } cases[] = {
        {"C:\\TURN.RAW", true},  {"turn.raw", true},   {"A:T.Raw", true},   {".raw", false},
        {"C:\\TURN.PNG", false}, {"C:\\T.GIF", false}, {"C:\\TURN", false}, {"C:\\RAW", false},
        {"T.RAW ", false},       {"T.RAW\\", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Read d = read_dos(nullptr, c.path);
        EXPECT_EQ(d.ok, c.ok);
        if (c.ok) {
            EXPECT_STREQ(d.settings.record, c.path);
        } else {
            // A DOS path is shown with its backslashes as they are.
            EXPECT_EQ(d.message, std::string("CUBES_RECORD='") + c.path +
                                     "' is not valid; it takes a file path ending in .raw");
        }
    }
}

TEST(DosSettings, ALongValueIsCutToFitTheLine) {
    std::string v(1000, '9');
    v += 'x';
    Read d = read_dos(v.c_str(), nullptr);
    EXPECT_FALSE(d.ok);
    EXPECT_LT(d.message.size(), 320u);
    EXPECT_NE(d.message.find("...' is not valid"), std::string::npos) << d.message;
}

} // namespace
