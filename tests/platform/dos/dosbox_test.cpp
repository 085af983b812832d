// The DOS executables in DOSBox: the frames they record are the Linux build's and the golden
// ones, the window shows them through the VGA palette, a key ends the run back at the DOS prompt
// in text mode with the key still waiting, a bad setting or too little memory says so before the
// screen changes, and a processor fault gives text mode back.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <span>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/common/palette.h"
#include "platform/common/settings.h"
#include "tests/platform/dos/dosbox.h"
#include "tests/platform/dos/floppy.h"
#include "tests/platform/dos/frames.h"
#include "tests/support/needs.h"
#include "tests/support/published_palette.h"
#include "tests/support/quoting.h"
#include "tests/support/run.h"
#include "tests/support/settings_oracle.h"

namespace {

using dos_test::DosBox;
using dos_test::Outcome;

const char* const programs[] = {"wirecube", "facecube", "cullcube"};

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

struct Case {
    const char* frames; // nullptr: unset
    const char* record; // nullptr: unset
    int errorlevel;
};

// The text each case's run finds on the screen it starts from.
std::string before_case(std::size_t i) {
    return "before case " + std::to_string(i);
}

class DosBoxTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(x.start(false, error)) << error;
    }
    // Runs the batch file in DOSBox and waits for DOSBox to end.
    void run_batch(const std::string& drive, const std::string& batch, double seconds,
                   const dos_test::Machine& machine = {}, std::vector<std::string> commands = {}) {
        std::ofstream(drive + "/RUN.BAT", std::ios::binary) << "@ECHO OFF\r\n"
                                                            << batch << "EXIT\r\n";
        DosBox box;
        commands.push_back("RUN.BAT");
        ASSERT_TRUE(box.start(x, drive, commands, machine));
        ASSERT_TRUE(box.wait(seconds)) << "DOSBox still running after " << seconds << " s";
    }
    // Runs CULLCUBE once a case in one DOSBox, each from a screen cleared but for its
    // before_case line, with the case's settings (an unset one set empty); then checks each
    // ended with the case's errorlevel in text mode, and hands its screen to check.
    void run_cases(const std::string& drive, std::span<const Case> cases,
                   const std::function<void(std::size_t, const Case&, const dos_test::Screen&)>& check) {
        std::string batch;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            batch += "CLS\r\nECHO " + before_case(i) + "\r\n";
            batch += std::string("SET CUBES_FRAMES=") + (c.frames ? c.frames : "") + "\r\n";
            batch += std::string("SET CUBES_RECORD=") + (c.record ? c.record : "") + "\r\n";
            batch += dos_test::run_keeping_errorlevel("CULLCUBE", "CASE" + std::to_string(i));
        }
        run_batch(drive, batch, 60);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(before_case(i) + ": CUBES_FRAMES=" + (c.frames ? c.frames : "") +
                         " CUBES_RECORD=" + (c.record ? c.record : ""));
            Outcome o = dos_test::outcome(drive, "CASE" + std::to_string(i));
            EXPECT_EQ(o.errorlevel, c.errorlevel);
            EXPECT_EQ(o.screen.mode, 0x03);
            check(i, c, o.screen);
        }
    }
    support::XServer x;
};

// One DOSBox run records a full turn of each program; each is compared with Linux's.
TEST_F(DosBoxTest, RecordsTheTurnLinuxRecords) {
    std::string drive = dos_test::fresh_drive("c");
    std::string batch = "SET CUBES_FRAMES=360\r\n";
    for (std::string p : programs) {
        std::string name = upper(p);
        batch += "SET CUBES_RECORD=C:\\" + name + ".RAW\r\n";
        batch += dos_test::run_keeping_errorlevel(name, name.substr(0, 4));
    }
    run_batch(drive, batch, 120);
    for (std::string p : programs) {
        SCOPED_TRACE(p);
        std::string name = upper(p);
        Outcome o = dos_test::outcome(drive, name.substr(0, 4));
        EXPECT_EQ(o.errorlevel, 0);
        EXPECT_EQ(o.screen.mode, 0x03);
        auto expected = dos_test::linux_turn(p);
        ASSERT_EQ(expected.size(), dos_test::turn * dos_test::frame_bytes);
        auto seen = support::read_file(drive + "/" + name + ".RAW");
        EXPECT_EQ(dos_test::difference(expected, seen), "");
        EXPECT_EQ(dos_test::golden_difference(p, seen), "");
    }
}

// What the settings parser says of a case on DOS: the line the program must print, or "" for
// none.
std::string expected_line(const Case& c) {
    support::GivenSettings given;
    if (c.frames) given.push_back({"CUBES_FRAMES", c.frames});
    if (c.record) given.push_back({"CUBES_RECORD", c.record});
    pc::Settings s;
    char message[240];
    return pc::read_settings(pc::Platform::dos, support::source_of(given), s, message,
                             sizeof message)
               ? ""
               : std::string("cullcube: ") + message;
}

// The screen still holds the text before, and line starts on the row after it with nothing
// following it on its last row: the program said its one line and left the screen alone.
void expect_line_after(const dos_test::Screen& screen, const std::string& before,
                       const std::string& line) {
    std::size_t at = screen.text.find(before);
    ASSERT_NE(at, std::string::npos) << "the screen changed:\n" << screen.text;
    std::size_t row = (at / 80 + 1) * 80;
    ASSERT_EQ(screen.text.compare(row, line.size(), line), 0) << screen.text;
    std::size_t end = row + line.size();
    std::size_t row_end = (end + 79) / 80 * 80;
    EXPECT_EQ(screen.text.substr(end, row_end - end), std::string(row_end - end, ' '));
}

// A bad value stops the program before the screen changes, with its one line and errorlevel 2;
// a good one runs (no frame at all, a recording of none).
TEST_F(DosBoxTest, BadSettingSaysItsLineBeforeTheScreenChanges) {
    const Case cases[] = {
        {"36O", nullptr, 2},      {"-1", nullptr, 2},  {"18446744073709551616", nullptr, 2},
        {"1", "C:\\TURN.PNG", 2}, {nullptr, "RAW", 2}, {"0", "C:\\EMPTY.RAW", 0},
    };
    std::string drive = dos_test::fresh_drive("c");
    run_cases(drive, cases, [](std::size_t i, const Case& c, const dos_test::Screen& screen) {
        std::string line = expected_line(c);
        if (line.empty()) {
            // The program ran: the switch to mode 13h cleared the screen.
            EXPECT_EQ(screen.text.find(before_case(i)), std::string::npos) << screen.text;
            return;
        }
        expect_line_after(screen, before_case(i), line);
    });
    EXPECT_EQ(support::read_file(drive + "/EMPTY.RAW").size(), 0u);
    EXPECT_TRUE(std::ifstream(drive + "/EMPTY.RAW").good());
}

// A recording's name that DOS could not hold is a bad setting, said before the screen changes:
// DOS would refuse a wildcard or cut a long name to 8.3, open a device for CON, and DOSBox would
// make a host file named T?.RAW. However long a value, its line keeps what the setting takes,
// the value alone shortened, and a recording that cannot be created says why, whole.
TEST_F(DosBoxTest, ANameDosCannotHoldIsRefusedAndALongValueKeepsItsCause) {
    const std::string long_frames = std::string(230, '9') + "x";
    std::string long_record = "C:";
    for (int k = 0; k < 18; ++k) long_record += "\\MISSING";
    long_record += "\\T.RAW";
    ASSERT_EQ(long_frames.size(), 231u);
    ASSERT_EQ(long_record.size(), 152u);
    const Case cases[] = {
        {"1", "C:\\T?.RAW", 2},        {"1", "C:\\T*.RAW", 2},
        {"1", "C:\\CON.RAW", 2},       {"1", "C:\\LONGNAME1.RAW", 2},
        {"1", "C:\\A+B.RAW", 2},       {long_frames.c_str(), nullptr, 2},
        {"1", long_record.c_str(), 2}, {"1", "C:\\MISSING\\T.RAW", 1},
    };
    std::string drive = dos_test::fresh_drive("c");
    run_cases(drive, cases, [](std::size_t i, const Case& c, const dos_test::Screen& screen) {
        std::string line = c.errorlevel == 2
                               ? expected_line(c)
                               : "cullcube: C:\\MISSING\\T.RAW: cannot create: path not found";
        ASSERT_NE(line, "");
        std::string cause = c.errorlevel == 1 ? ": cannot create: path not found"
                            : c.record        ? "it takes a file path ending in .raw that DOS can "
                                                "hold: 79 characters at most, names of 8 characters "
                                                "and 3 after the dot at most, no wildcard, device "
                                                "name or character DOS forbids"
                                              : "it takes a whole number of frames, 0 or more";
        ASSERT_GE(line.size(), cause.size());
        EXPECT_EQ(line.substr(line.size() - cause.size()), cause);
        expect_line_after(screen, before_case(i), line);
    });
    // Nothing was recorded, under any name.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(drive)) {
        std::string name = upper(entry.path().filename().string());
        EXPECT_FALSE(name.size() >= 4 && name.substr(name.size() - 4) == ".RAW") << name;
    }
}

// The program asks DOS for its memory: with too little left for its image and stack, or for
// the off-screen frame, it says so on one line before the screen changes, with errorlevel 1;
// with enough it runs.
TEST_F(DosBoxTest, TooLittleMemorySaysSoOnOneLine) {
    const struct {
        int kilobytes;    // left free for the program by SQUEEZE.COM
        const char* line; // "": it runs
        int errorlevel;
    } cases[] = {
        {30, "cullcube: not enough conventional memory", 1},
        {70, "cullcube: cannot allocate the 64000-byte off-screen frame", 1},
        {120, "", 0},
    };
    std::string drive = dos_test::fresh_drive("c");
    std::string batch = "SET CUBES_FRAMES=1\r\n";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        batch += "CLS\r\nECHO " + before_case(i) + "\r\n";
        batch += dos_test::run_keeping_errorlevel("SQUEEZE " + std::to_string(cases[i].kilobytes) +
                                                      " C:\\CULLCUBE.EXE",
                                                  "MEM" + std::to_string(i));
    }
    run_batch(drive, batch, 60);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::to_string(cases[i].kilobytes) + " KB");
        Outcome o = dos_test::outcome(drive, "MEM" + std::to_string(i));
        EXPECT_EQ(o.errorlevel, cases[i].errorlevel);
        EXPECT_EQ(o.screen.mode, 0x03);
        std::string before = before_case(i);
        if (!*cases[i].line)
            EXPECT_EQ(o.screen.text.find(before), std::string::npos) << o.screen.text;
        else
            expect_line_after(o.screen, before, cases[i].line);
    }
}

// Standard input is the keyboard the program polls: redirected from a file holding a character,
// the run ends before its first frame, with errorlevel 0 and text mode back.
TEST_F(DosBoxTest, ACharacterOnRedirectedInputEndsTheRunAtOnce) {
    std::string drive = dos_test::fresh_drive("c");
    std::ofstream(drive + "/KEYS.TXT", std::ios::binary) << "q";
    // The frame count stops a run that misses the character, and the recording shows how far
    // it went.
    std::string batch = "SET CUBES_FRAMES=360\r\nSET CUBES_RECORD=C:\\INPUT.RAW\r\n";
    batch += dos_test::run_keeping_errorlevel("CULLCUBE < KEYS.TXT", "INPUT");
    run_batch(drive, batch, 60);
    Outcome o = dos_test::outcome(drive, "INPUT");
    EXPECT_EQ(o.errorlevel, 0);
    EXPECT_EQ(o.screen.mode, 0x03);
    EXPECT_EQ(o.screen.key, -1) << "the character came from the file, not the keyboard";
    ASSERT_TRUE(std::ifstream(drive + "/INPUT.RAW").good());
    EXPECT_EQ(support::read_file(drive + "/INPUT.RAW").size() / dos_test::frame_bytes, 0u)
        << "frames presented before the character ended the run";
}

// Where main lies in the image of FAULT.EXE, linked at 0 as the image is: [first, end).
std::pair<unsigned, unsigned> main_of_fault(const support::XServer& x) {
    std::string line =
        support::command(x.display, "nm -S --defined-only " +
                                        support::quoted(std::string(CUBES_DOS_DIR) + "/fault.elf") +
                                        " | grep ' main$'");
    unsigned first = 0, size = 0;
    if (std::sscanf(line.c_str(), "%x %x", &first, &size) != 2) return {0, 0};
    return {first, first + size};
}

// A processor fault, with or without an error code, gives text mode back and says on one line
// which fault it was and where in the program, and errorlevel 3.
TEST_F(DosBoxTest, ProcessorFaultGivesTextModeBackAndSaysWhere) {
    const struct {
        const char* how;
        const char* vector;
    } cases[] = {{"divide", "00"}, {"gate", "0D"}};
    std::string drive = dos_test::fresh_drive("c");
    std::string batch;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        batch += std::string("SET CUBES_FAULT=") + cases[i].how + "\r\n";
        batch += "SET CUBES_RECORD=C:\\FLT" + std::to_string(i) + ".RAW\r\n";
        batch += dos_test::run_keeping_errorlevel("FAULT", "FLT" + std::to_string(i));
    }
    run_batch(drive, batch, 60);
    auto [first, end] = main_of_fault(x);
    ASSERT_LT(first, end);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].how);
        Outcome o = dos_test::outcome(drive, "FLT" + std::to_string(i));
        EXPECT_EQ(o.errorlevel, 3);
        EXPECT_EQ(o.screen.mode, 0x03);
        std::string said = std::string("fault: processor fault ") + cases[i].vector + "h at ";
        std::size_t at = o.screen.text.find(said);
        ASSERT_NE(at, std::string::npos) << o.screen.text;
        EXPECT_EQ(at % 80, 0u);
        unsigned eip = 0;
        std::string after = o.screen.text.substr(at + said.size(), 80);
        ASSERT_EQ(std::sscanf(after.c_str(), "%8x", &eip), 1) << after;
        EXPECT_GE(eip, first);
        EXPECT_LT(eip, end);
        EXPECT_EQ(after.substr(8, 26), "h; the program was stopped");
        // The recording it had begun is not left behind half written.
        EXPECT_FALSE(std::ifstream(drive + "/FLT" + std::to_string(i) + ".RAW").good());
    }
}

// On a PC without a VGA the program says so on one line before the screen changes, and ends
// with errorlevel 1: the BIOS of these adapters has no mode 13h, and the screen stays in the
// mode it was in.
TEST_F(DosBoxTest, WithoutAVgaItSaysSoBeforeTheScreenChanges) {
    const struct {
        const char* machine;
        int mode;
    } cases[] = {{"ega", 0x03}, {"cga", 0x03}, {"tandy", 0x03}, {"hercules", 0x07}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        std::string drive = dos_test::fresh_drive(std::string("c-") + c.machine);
        run_batch(drive,
                  "SET CUBES_FRAMES=1\r\nCLS\r\nECHO before\r\n" +
                      dos_test::run_keeping_errorlevel("CULLCUBE", "VGA"),
                  60, {std::string("[dosbox]\nmachine=") + c.machine + "\n", {}});
        Outcome o = dos_test::outcome(drive, "VGA");
        EXPECT_EQ(o.errorlevel, 1);
        EXPECT_EQ(o.screen.mode, c.mode);
        // Text at B800h, where SCREEN.COM reads it, on all but the Hercules card.
        if (c.mode == 0x03)
            expect_line_after(o.screen, "before",
                              "cullcube: needs a VGA (or MCGA) display adapter for its 320x200 "
                              "256-colour mode");
    }
}

// A disk that fills up during the recording: one line says so, errorlevel 1, and no part of
// the recording is left on the disk. The disk is a 2 MB file system of its own, mounted as D:.
TEST_F(DosBoxTest, AFullDiskLeavesNoHalfRecording) {
    CUBES_NEEDS(support::installed("unshare"), "unshare is not installed");
    std::string drive = dos_test::fresh_drive("c");
    std::string small = support::temporary_directory("d");
    std::string listing = drive + "/D-FILES.TXT";
    // The file system lives in a mount namespace of DOSBox's own; what is on it once DOSBox
    // has ended is listed into C:.
    dos_test::Machine machine{
        "",
        {"unshare", geteuid() == 0 ? "-m" : "-rm", "--", "sh", "-c",
         "d=$1 out=$2; shift 2; mount -t tmpfs -o size=2m cubes \"$d\" || exit 1; \"$@\"; "
         "find \"$d\" -type f -printf '%f %s\\n' >\"$out\"",
         "sh", small, listing}};
    run_batch(drive,
              "SET CUBES_FRAMES=360\r\nSET CUBES_RECORD=D:\\TURN.RAW\r\n" +
                  dos_test::run_keeping_errorlevel("CULLCUBE", "FULL"),
              120, machine, {"mount d \"" + small + "\""});
    std::ifstream files(listing);
    ASSERT_TRUE(files.good()) << "the small disk could not be mounted";
    std::stringstream left;
    left << files.rdbuf();
    EXPECT_EQ(left.str(), "");
    Outcome o = dos_test::outcome(drive, "FULL");
    EXPECT_EQ(o.errorlevel, 1);
    EXPECT_EQ(o.screen.mode, 0x03);
    EXPECT_NE(o.screen.text.find("cullcube: D:\\TURN.RAW: write failed: the disk is full"),
              std::string::npos)
        << o.screen.text;
}

// A read-only file or a directory of the recording's name is left alone, said on one line
// before the screen changes, errorlevel 1: DOS itself refuses to create over the first, where
// DOSBox would empty it, and would make a second entry of the name beside the directory. A file
// that may be written, on the same disk, is recorded.
TEST_F(DosBoxTest, AReadOnlyFileOrADirectoryOfTheNameIsLeftAlone) {
    std::string drive = dos_test::fresh_drive("c");
    std::string image = drive + "/FLOPPY.IMG";
    const std::vector<dos_test::FloppyEntry> before = {
        {"RO.RAW", 0x01}, {"DIR.RAW", 0x10}, {"OK.RAW", 0x20}};
    ASSERT_TRUE(dos_test::make_floppy(image, before));
    ASSERT_TRUE(std::filesystem::create_directory(drive + "/FOLDER.RAW"));
    struct Case {
        const char* path;
        const char* tag;
        const char* cause; // nullptr: recorded
    };
    const Case cases[] = {
        {"A:\\RO.RAW", "RO", "it is read-only"},
        {"A:\\DIR.RAW", "DIR", "it is a directory"},
        {"C:\\FOLDER.RAW", "FOLD", "it is a directory"},
        {"A:\\OK.RAW", "OK", nullptr},
    };
    std::string batch = "SET CUBES_FRAMES=2\r\n";
    for (const Case& c : cases)
        batch += std::string("CLS\r\nSET CUBES_RECORD=") + c.path + "\r\n" +
                 dos_test::run_keeping_errorlevel("CULLCUBE", c.tag);
    run_batch(drive, batch, 120, {}, {"imgmount a \"" + image + "\" -t floppy"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Outcome o = dos_test::outcome(drive, c.tag);
        EXPECT_EQ(o.screen.mode, 0x03);
        if (!c.cause) {
            EXPECT_EQ(o.errorlevel, 0);
            continue;
        }
        EXPECT_EQ(o.errorlevel, 1);
        std::string line = std::string("cullcube: ") + c.path + ": cannot create: " + c.cause;
        EXPECT_EQ(o.screen.text.substr(0, 80), line + std::string(80 - line.size(), ' '))
            << o.screen.text;
    }
    auto after = before;
    after[2].size = 2 * dos_test::frame_bytes;
    EXPECT_EQ(dos_test::floppy_root(image), after);
    EXPECT_TRUE(std::filesystem::is_directory(drive + "/FOLDER.RAW"));
}

struct Capture {
    std::vector<std::uint8_t> rgb; // 320x200, 3 bytes a pixel; empty if the window is another size
};

Capture capture(const support::XServer& x, const std::string& window) {
    std::string raw = support::command(x.display, "timeout -s KILL 3 import -window " + window +
                                                      " -depth 8 rgb:-");
    if (raw.size() != pc::mode13h_size * 3) return {};
    return {std::vector<std::uint8_t>(raw.begin(), raw.end())};
}

// How many pixels of the capture are not frame f's colour through the default palette.
int wrong_pixels(const Capture& c, const std::uint8_t* frame) {
    int n = 0;
    for (std::size_t i = 0; i < pc::mode13h_size; ++i) {
        const auto& v = support::published_vga_palette[frame[i]];
        n += c.rgb[3 * i] != support::widened(v.r) || c.rgb[3 * i + 1] != support::widened(v.g) ||
             c.rgb[3 * i + 2] != support::widened(v.b);
    }
    return n;
}

// While it runs, the window shows one of the turn's frames exactly; a key typed into the
// window ends it, and the next command at the DOS prompt finds text mode and the key waiting.
TEST_F(DosBoxTest, WindowShowsTheFramesUntilAKeyEndsTheRun) {
    auto turn = dos_test::linux_turn("cullcube");
    ASSERT_EQ(turn.size(), dos_test::turn * dos_test::frame_bytes);
    std::string drive = dos_test::fresh_drive("c");
    DosBox box;
    ASSERT_TRUE(box.start(x, drive, {"CULLCUBE", "SCREEN C:\\AFTER.TXT", "exit"}));
    std::string window = box.window(20);
    ASSERT_NE(window, "");
    int best = int(pc::mode13h_size), matched = -1, captures = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (matched < 0 && std::chrono::steady_clock::now() < end) {
        Capture c = capture(x, window);
        if (c.rgb.empty()) continue; // not yet in mode 13h
        ++captures;
        for (int f = 0; f < dos_test::turn && matched < 0; ++f) {
            int n = wrong_pixels(c, &turn[std::size_t(f) * dos_test::frame_bytes]);
            best = std::min(best, n);
            if (n == 0) matched = f;
        }
        if (captures >= 20) break;
    }
    EXPECT_GE(matched, 0) << captures << " captures, the closest with " << best
                          << " pixels of another colour than any frame";
    support::command(x.display, "xdotool mousemove --window " + window + " 160 100");
    support::command(x.display, "xdotool key q");
    ASSERT_TRUE(box.wait(20)) << "the key did not end the run";
    auto s = dos_test::read_screen(drive + "/AFTER.TXT");
    EXPECT_EQ(s.mode, 0x03);
    EXPECT_EQ(s.key, 'q');
    EXPECT_NE(s.text.find("C:\\>SCREEN C:\\AFTER.TXT"), std::string::npos) << s.text;
}

// True once the window shows mode 13h (320x200) within that many seconds.
bool mode_13h_shown(const support::XServer& x, const std::string& window, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
        if (!capture(x, window).rgb.empty()) return true;
    return false;
}

// Ctrl-C typed while the program runs ends it as any key does, back at the DOS prompt in text
// mode. DOSBox leaves the Ctrl-C in the keyboard buffer, where the poll sees it; DOS proper takes
// it out and calls interrupt 23h, which the next test stands in for. (DOSBox 0.74 passes no
// Ctrl-Break to the program at all.)
TEST_F(DosBoxTest, CtrlCEndsTheRunAtThePrompt) {
    std::string drive = dos_test::fresh_drive("c");
    DosBox box;
    ASSERT_TRUE(box.start(x, drive, {"CULLCUBE", "SCREEN C:\\AFTER.TXT", "exit"}));
    std::string window = box.window(20);
    ASSERT_NE(window, "");
    ASSERT_TRUE(mode_13h_shown(x, window, 20));
    support::command(x.display, "xdotool mousemove --window " + window + " 160 100");
    support::command(x.display, "xdotool key ctrl+c");
    ASSERT_TRUE(box.wait(20)) << "Ctrl-C did not end the run";
    auto s = dos_test::read_screen(drive + "/AFTER.TXT");
    EXPECT_EQ(s.mode, 0x03);
    EXPECT_EQ(s.key, 0x03);
    EXPECT_NE(s.text.find("C:\\>SCREEN C:\\AFTER.TXT"), std::string::npos) << s.text;
}

// When DOS reports Ctrl-C or Ctrl-Break through interrupt 23h, the program is not ended there,
// half-way between protected and real mode: the handler returns and the next keyboard poll
// reports a keystroke, so the run ends cleanly with text mode back and the next command runs.
TEST_F(DosBoxTest, CtrlCReportedByDosIsAKeystroke) {
    std::string drive = dos_test::fresh_drive("c");
    std::string batch = "SET CUBES_FRAMES=\r\nSET CUBES_RECORD=\r\n";
    batch += dos_test::run_keeping_errorlevel("CTRLC", "BRK");
    run_batch(drive, batch, 60);
    Outcome o = dos_test::outcome(drive, "BRK");
    EXPECT_EQ(o.errorlevel, 0) << "the poll did not report the Ctrl-C";
    EXPECT_EQ(o.screen.mode, 0x03);
    EXPECT_EQ(o.screen.key, -1);
}

} // namespace

// make run-dos as a user meets it: DOSBox shows the picture at 4:3, says nothing but the one
// line of how to leave it, and stays at the DOS prompt once the program has ended, in text
// mode, with the three programs on C:.
TEST_F(DosBoxTest, RunDosShowsFourThreeAndStaysAtThePrompt) {
    std::string drive = dos_test::fresh_drive("c");
    std::string said = drive + "/said.txt";
    pid_t pid =
        support::start_process({"sh", "-c", "HOME=\"$1\" \"$2\" \"$1\" cullcube >\"$3\" 2>&1", "sh",
                                drive, std::string(CUBES_SOURCE_DIR) + "/tools/run-dos.sh", said},
                               x.display);
    ASSERT_GT(pid, 0);
    auto xdo = [&](const std::string& what) {
        return support::command(x.display, "xdotool " + what);
    };
    auto until = [](double seconds, const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done())
            if (std::chrono::steady_clock::now() > end)
                return false;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return true;
    };
    std::string window;
    ASSERT_TRUE(until(20, [&] {
        window = xdo("search --name '^DOSBox'");
        window = window.substr(0, window.find('\n'));
        return !window.empty();
    }));
    std::string size;
    bool four_three = until(20, [&] {
        size = support::command(x.display, "xwininfo -id " + window);
        return size.find("Width: 640") != std::string::npos &&
               size.find("Height: 480") != std::string::npos;
    });
    EXPECT_TRUE(four_three) << size;
    // The picture is up when the window holds cullcube's greys, which the prompt never shows;
    // the run has ended when they are gone. A key sent before the run, or typing before it has
    // ended, would land in the keyboard buffer of a program not yet there or still running.
    auto picture = [&] {
        std::string rgb = support::command(x.display, "timeout -s KILL 3 import -window " + window +
                                                          " -depth 8 rgb:-");
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
            for (int c = 21; c <= 26; ++c) {
                const auto& v = support::published_vga_palette[c];
                if (std::uint8_t(rgb[i]) == support::widened(v.r) &&
                    std::uint8_t(rgb[i + 1]) == support::widened(v.g) &&
                    std::uint8_t(rgb[i + 2]) == support::widened(v.b))
                    return true;
            }
        return false;
    };
    ASSERT_TRUE(until(20, picture)) << "cullcube's picture never showed";
    xdo("mousemove --window " + window + " 320 240");
    xdo("key q");
    ASSERT_TRUE(until(20, [&] { return !picture(); })) << "the key did not end the run";
    // The key that ended the run is the prompt's first character: rubbed out, then a command.
    xdo("key --delay 100 BackSpace");
    xdo("type --delay 50 'SCREEN C:\\AFTER.TXT'");
    xdo("key Return");
    dos_test::Screen s;
    EXPECT_TRUE(until(20, [&] {
        return (s = dos_test::read_screen(drive + "/AFTER.TXT")).mode >= 0;
    })) << "DOSBox did not stay at the prompt";
    EXPECT_EQ(s.mode, 0x03);
    EXPECT_NE(s.text.find("C:\\>SCREEN C:\\AFTER.TXT"), std::string::npos) << s.text;
    xdo("type --delay 50 'exit'");
    xdo("key Return");
    int status = -1;
    EXPECT_TRUE(until(20, [&] { return waitpid(pid, &status, WNOHANG) == pid; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto output = support::read_file(said);
    EXPECT_EQ(std::string(output.begin(), output.end()),
              "make run-dos: CULLCUBE in DOSBox, " + drive +
                  " as C:; type EXIT at the DOS prompt to close it\n");
}
