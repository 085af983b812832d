// wirecube in a real terminal: a private tmux server runs it from an interactive bash, the pane
// is captured while it runs and read back cell by cell, then a key ends it and the shell must
// find its terminal, and that key, as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "platform/linux/terminal/encoding.h"
#include "tests/support/golden.h"
#include "tests/support/run.h"
#include "tests/support/text_screen.h"
#include "tests/support/tmux.h"

namespace {

using namespace std::chrono_literals;

using support::quoted;
using support::read_text;
using support::Tmux;
using support::tmux_present;
using support::wait_until;

struct Case {
    const char* name;
    const char* colorterm; // "" for none
    const char* aspect;
    pc::terminal::ColourDepth depth;
    pc::Aspect form;
};

// The picture each angle of a turn shows on a terminal of this size, with its glyphs.
std::vector<std::vector<pc::terminal::Cell>> expected_turn(const pc::terminal::Layout& k,
                                                           pc::terminal::ColourDepth p) {
    auto colours = pc::terminal::terminal_colours(p);
    std::vector<std::vector<pc::terminal::Cell>> turn(360);
    for (int angle = 0; angle < 360; ++angle) {
        auto image = support::golden_frame("wirecube", angle);
        pc::terminal::sample(image.data(), k, colours, turn[std::size_t(angle)]);
    }
    return turn;
}

bool show(const support::TextScreen& e, const pc::terminal::Layout& k,
          const std::vector<pc::terminal::Cell>& v) {
    for (int y = 0; y < k.rows; ++y)
        for (int x = 0; x < k.columns; ++x) {
            auto m = e.halves(x, y);
            int px = x - k.left, py = y - k.top;
            if (px < 0 || px >= k.width || py < 0 || py >= k.height) {
                if (m.first != -1 || m.second != -1) return false;
                continue;
            }
            const pc::terminal::Cell& c =
                v[std::size_t(py) * std::size_t(k.width) + std::size_t(px)];
            if (m.first != std::int64_t(c.top) || m.second != std::int64_t(c.bottom)) return false;
        }
    return true;
}

// The angle of the turn the pane shows, or -1 when it shows none (a capture may also fall
// between two parts of an update, hence the retries of the caller).
int angle_shown(Tmux& t, const pc::terminal::Layout& k,
                const std::vector<std::vector<pc::terminal::Cell>>& turn, std::string& capture) {
    capture = t.capture(true);
    support::TextScreen e(k.columns, k.rows);
    e.interpret(capture);
    for (int a = 0; a < 360; ++a)
        if (show(e, k, turn[std::size_t(a)])) return a;
    return -1;
}

class Terminal : public testing::TestWithParam<Case> {
  protected:
    void SetUp() override { ASSERT_TRUE(tmux_present()) << "tmux is needed: tools/deps.sh test"; }
};

TEST_P(Terminal, ShowsTheTurningCubeAndGivesTheTerminalBack) {
    const Case& cases = GetParam();
    const std::string directory =
        support::temporary_directory(std::string("terminal_") + cases.name);
    Tmux t(100, 30);
    t.line("cd " + quoted(directory) + " && unset ${!CUBES_@} DISPLAY WAYLAND_DISPLAY");
    std::string env = std::string("COLORTERM=") + cases.colorterm +
                      " CUBES_ASPECT=" + cases.aspect + " CUBES_DISPLAY=terminal";
    t.line("stty -g > before; " + env + " " + quoted(support::program_path("wirecube")) +
           "; echo $? > exit_status; stty -g > after");

    // Running: the whole pane is the picture of some angle, in colour, centred.
    pc::terminal::Layout k = pc::terminal::terminal_layout(100, 30, cases.form);
    auto turn = expected_turn(k, cases.depth);
    std::string capture;
    int first_one = -1;
    ASSERT_TRUE(wait_until([&] { return (first_one = angle_shown(t, k, turn, capture)) >= 0; }))
        << "the pane never showed a frame of wirecube:\n"
        << capture;
    EXPECT_NE(capture.find("\xE2\x96\x80"), std::string::npos) << "no upper half blocks";
    const char* white =
        cases.depth == pc::terminal::ColourDepth::xterm_256 ? "8;5;231m" : "8;2;255;255;255m";
    EXPECT_NE(capture.find(white), std::string::npos) << "the edges' white is not there";
    EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag}"), "1 0");
    // It turns.
    int following = -1;
    EXPECT_TRUE(wait_until([&] {
        following = angle_shown(t, k, turn, capture);
        return following >= 0 && following != first_one;
    }));

    // A resize: the picture is drawn again at the new size.
    t.tmux("resize-window -x 61 -y 20");
    k = pc::terminal::terminal_layout(61, 20, cases.form);
    turn = expected_turn(k, cases.depth);
    EXPECT_TRUE(wait_until([&] { return angle_shown(t, k, turn, capture) >= 0; }))
        << "after the resize:\n"
        << capture;

    // A key ends it; the shell goes on with its list, and the key is the start of its next line.
    t.tape("x");
    ASSERT_TRUE(wait_until([&] { return !read_text(directory + "/after").empty(); }))
        << "the program did not end on a key:\n"
        << t.capture(false);
    EXPECT_EQ(read_text(directory + "/exit_status"), "0\n");
    EXPECT_FALSE(read_text(directory + "/before").empty());
    EXPECT_EQ(read_text(directory + "/after"), read_text(directory + "/before"))
        << "the terminal's modes changed";
    EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag}"), "0 1");
    t.line("=1; echo \"[$x]\" > key_name");
    ASSERT_TRUE(wait_until([&] { return !read_text(directory + "/key_name").empty(); }));
    EXPECT_EQ(read_text(directory + "/key_name"), "[1]\n") << "the key did not reach the shell";
    // The main screen is back as the shell left it, and nothing after it is coloured.
    std::string screen = t.capture(true);
    EXPECT_NE(screen.find("stty -g > before"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("\xE2\x96\x80"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("\x1b["), std::string::npos) << screen;
}

INSTANTIATE_TEST_SUITE_P(
    Colours, Terminal,
    testing::Values(Case{"colours_24_bits", "truecolor", "4:3",
                         pc::terminal::ColourDepth::true_colour, pc::Aspect::crt_4_3},
                    Case{"xterm_256", "", "1:1", pc::terminal::ColourDepth::xterm_256,
                         pc::Aspect::square_1_1}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Ctrl-C is a keystroke too: the run ends through its own shut-down.
TEST(TerminalInterrupted, CtrlCEndsTheRunAndRestoresTheTerminal) {
    ASSERT_TRUE(tmux_present()) << "tmux is needed: tools/deps.sh test";
    const std::string directory = support::temporary_directory("terminal_ctrl_c");
    Tmux t(80, 24);
    t.line("cd " + quoted(directory) + " && unset ${!CUBES_@} DISPLAY WAYLAND_DISPLAY");
    t.line("stty -g > before; CUBES_DISPLAY=terminal " + quoted(support::program_path("wirecube")) +
           "; echo $? > exit_status; stty -g > after");
    ASSERT_TRUE(wait_until([&] { return t.format("#{alternate_on}") == "1"; }));
    t.tmux("send-keys C-c");
    ASSERT_TRUE(wait_until([&] { return !read_text(directory + "/after").empty(); }))
        << t.capture(false);
    EXPECT_EQ(read_text(directory + "/exit_status"), "0\n");
    EXPECT_EQ(read_text(directory + "/after"), read_text(directory + "/before"));
    EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag}"), "0 1");
}

TEST(TerminalAbsent, OutputThatIsNotATerminalIsRefusedInOneLine) {
    auto r = support::run(support::launch("wirecube", {{"CUBES_DISPLAY", "terminal"}}));
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.errors, "wirecube: terminal: standard output is not a terminal\n");
    EXPECT_EQ(r.output, "");
}

// What a pane received, raw, between the two marks the shell prints around a command.
std::string between_marks(const std::string& raw) {
    std::size_t b = raw.find("[begin]\r\n");
    std::size_t e = raw.find("[end]\r\n", b);
    if (b == std::string::npos || e == std::string::npos) return "no marks in: " + raw;
    b += 9;
    return raw.substr(b, e - b);
}

// A terminal that takes no cursor or colour controls (TERM=dumb), or one nothing names: the
// automatic choice passes over it and not one byte goes to it; asked for by name, the terminal
// display says why in one line.
TEST(TerminalUnable, ADumbOrUnnamedTerminalIsPassedOverOrRefusedInOneLine) {
    ASSERT_TRUE(tmux_present()) << "tmux is needed: tools/deps.sh test";
    struct Case {
        const char* env;
        const char* cause;
    };
    const Case cases[] = {
        {"TERM=dumb", "TERM=dumb takes no cursor or colour controls, which the picture needs"},
        {"TERM=unknown", "TERM=unknown, so nothing says the terminal takes the cursor and colour "
                         "controls the picture needs"},
        {"-u TERM", "TERM is not set, so nothing says the terminal takes the cursor and colour "
                    "controls the picture needs"}};
    for (const Case& c : cases) {
        for (const char* display : {"auto", "terminal"}) {
            const std::string directory = support::temporary_directory("terminal_unable");
            Tmux t(80, 24);
            t.tmux("pipe-pane -o " + quoted("cat > " + quoted(directory + "/raw")));
            t.line("cd " + quoted(directory) + " && unset ${!CUBES_@} DISPLAY WAYLAND_DISPLAY");
            // The marks are written in octal so that the typed command, echoed, never holds them.
            t.line("printf '\\133begin]\\n'; env " + std::string(c.env) + " CUBES_DISPLAY=" +
                   display + " CUBES_FRAMES=35 " + quoted(support::program_path("wirecube")) +
                   " 2> errors; echo $? > exit_status; printf '\\133end]\\n'");
            ASSERT_TRUE(wait_until([&] {
                return read_text(directory + "/raw").find("[end]\r\n") != std::string::npos;
            })) << t.capture(false);
            std::string label = std::string(c.env) + ", " + display;
            EXPECT_EQ(between_marks(read_text(directory + "/raw")), "") << label;
            if (display == std::string("auto")) {
                EXPECT_EQ(read_text(directory + "/exit_status"), "0\n") << label;
                EXPECT_EQ(read_text(directory + "/errors"), "") << label;
            } else {
                EXPECT_EQ(read_text(directory + "/exit_status"), "1\n") << label;
                EXPECT_EQ(read_text(directory + "/errors"),
                          std::string("wirecube: terminal: ") + c.cause + "\n")
                    << label;
            }
        }
    }
    // Unseen and endless, the run says why on one line, and what would show it.
    const std::string directory = support::temporary_directory("terminal_unable_endless");
    Tmux t(80, 24);
    t.line("cd " + quoted(directory) + " && unset ${!CUBES_@} DISPLAY WAYLAND_DISPLAY");
    t.line("TERM=dumb " + quoted(support::program_path("wirecube")) +
           " 2> errors; echo $? > exit_status");
    ASSERT_TRUE(wait_until([&] { return !read_text(directory + "/errors").empty(); }));
    t.tmux("send-keys C-c");
    ASSERT_TRUE(wait_until([&] { return !read_text(directory + "/exit_status").empty(); }));
    EXPECT_EQ(read_text(directory + "/exit_status"), "0\n");
    EXPECT_EQ(read_text(directory + "/errors"),
              "wirecube: nothing can show the picture (no display server, terminal: TERM=dumb "
              "takes no cursor or colour controls, which the picture needs): running unseen until "
              "Ctrl-C or input; CUBES_RECORD=turn.gif shows it\n");
}

// A terminal may say it is any size up to 65535 x 65535 cells: the picture stays within what
// can show it, and the run within a few megabytes, instead of ending for want of memory.
TEST(TerminalHuge, ATerminalThatSaysItIsVastStillShowsTheRun) {
    ASSERT_TRUE(tmux_present()) << "tmux is needed: tools/deps.sh test";
    const std::string directory = support::temporary_directory("terminal_huge");
    Tmux t(80, 24);
    t.line("cd " + quoted(directory) + " && unset ${!CUBES_@} DISPLAY WAYLAND_DISPLAY");
    t.line("(ulimit -v 500000; stty cols 65535 rows 65535; exec env CUBES_DISPLAY=terminal "
           "CUBES_FRAMES=35 " +
           quoted(support::program_path("wirecube")) +
           ") 2> errors; echo $? > exit_status; stty cols 80 rows 24");
    ASSERT_TRUE(wait_until([&] { return !read_text(directory + "/exit_status").empty(); }))
        << t.capture(false);
    EXPECT_EQ(read_text(directory + "/errors"), "");
    EXPECT_EQ(read_text(directory + "/exit_status"), "0\n");
    EXPECT_EQ(t.format("#{alternate_on} #{cursor_flag}"), "0 1");
}

// A terminal that stops giving its size (stty rows 0 cols 0, as a serial line gives none) has not
// changed for that: the picture goes on at the size last known, instead of being drawn for
// 80 x 24 across a smaller screen.
TEST(TerminalSizeless, ATerminalThatGivesNoSizeKeepsThePictureAtTheLastSize) {
    ASSERT_TRUE(tmux_present()) << "tmux is needed: tools/deps.sh test";
    const std::string directory = support::temporary_directory("terminal_sizeless");
    Tmux t(40, 12);
    t.line("cd " + quoted(directory) + " && unset ${!CUBES_@} DISPLAY WAYLAND_DISPLAY");
    t.line("CUBES_DISPLAY=terminal " + quoted(support::program_path("wirecube")) +
           " 2> errors; echo $? > exit_status; stty rows 12 cols 40");
    pc::terminal::Layout k = pc::terminal::terminal_layout(40, 12, pc::Aspect::crt_4_3);
    auto turn = expected_turn(k, pc::terminal::ColourDepth::xterm_256);
    std::string capture;
    ASSERT_TRUE(wait_until([&] { return angle_shown(t, k, turn, capture) >= 0; })) << capture;
    ASSERT_EQ(std::system(("stty -F " + t.format("#{pane_tty}") + " rows 0 cols 0").c_str()), 0);
    // Some frames later than any drawn before the size went, the picture is still whole.
    int first = -1, later = -1;
    ASSERT_TRUE(wait_until([&] { return (first = angle_shown(t, k, turn, capture)) >= 0; }))
        << capture;
    EXPECT_TRUE(wait_until([&] {
        later = angle_shown(t, k, turn, capture);
        return later >= 0 && (later - first + 360) % 360 >= 5;
    })) << "once the terminal gave no size:\n"
        << capture;
    t.tape("x");
    ASSERT_TRUE(wait_until([&] { return !read_text(directory + "/exit_status").empty(); }));
    EXPECT_EQ(read_text(directory + "/exit_status"), "0\n");
    EXPECT_EQ(read_text(directory + "/errors"), "");
}

// The terminal's charset is the one its locale names (LC_ALL, else LC_CTYPE, else LANG; nothing:
// the C locale's ASCII). Only in UTF-8 is the picture drawn with half blocks: in any other it
// is drawn with spaces in colour, one picture row a cell, and not one byte above ASCII is
// written. A locale this system lacks is judged by its name.
TEST(TerminalCharset, OnlyAUtf8LocaleGetsHalfBlocksAnyOtherGetsSpaces) {
    ASSERT_TRUE(tmux_present()) << "tmux is needed: tools/deps.sh test";
    using pc::terminal::Glyphs;
    struct Case {
        const char* env;
        Glyphs glyphs;
    };
    const Case cases[] = {
        {"LANG=C", Glyphs::spaces},
        {"LANG=C.UTF-8 LC_ALL=C", Glyphs::spaces},
        {"LANG=C.UTF-8 LC_CTYPE=POSIX", Glyphs::spaces},
        {"LANG=fr_FR.ISO-8859-1", Glyphs::spaces},
        {"", Glyphs::spaces},
        {"LANG=C LC_ALL=C.utf8", Glyphs::half_blocks},
        {"LANG=en_GB.UTF-8", Glyphs::half_blocks},
    };
    for (const Case& c : cases) {
        const std::string directory = support::temporary_directory("terminal_charset");
        Tmux t(80, 24);
        t.tmux("pipe-pane -o " + quoted("cat > " + quoted(directory + "/raw")));
        t.line("cd " + quoted(directory) + " && unset ${!CUBES_@} DISPLAY WAYLAND_DISPLAY");
        t.line("env -u LC_ALL -u LC_CTYPE -u LANG " + std::string(c.env) +
               " CUBES_DISPLAY=terminal " + quoted(support::program_path("wirecube")) +
               " 2> errors; echo $? > exit_status");
        pc::terminal::Layout k = pc::terminal::terminal_layout(80, 24, pc::Aspect::crt_4_3);
        k.glyphs = c.glyphs;
        auto turn = expected_turn(k, pc::terminal::ColourDepth::xterm_256);
        std::string capture;
        const std::string label = std::string("[") + c.env + "]";
        EXPECT_TRUE(wait_until([&] { return angle_shown(t, k, turn, capture) >= 0; }))
            << label << " shows no frame of wirecube:\n"
            << capture;
        t.tape("x");
        ASSERT_TRUE(wait_until([&] { return !read_text(directory + "/exit_status").empty(); }))
            << label;
        EXPECT_EQ(read_text(directory + "/exit_status"), "0\n") << label;
        EXPECT_EQ(read_text(directory + "/errors"), "") << label;
        std::string raw = read_text(directory + "/raw");
        std::size_t start = raw.find("\x1b[?1049h"), end = raw.find("\x1b[?1049l");
        ASSERT_TRUE(start != std::string::npos && end != std::string::npos) << label;
        raw = raw.substr(start, end - start);
        bool ascii = std::all_of(raw.begin(), raw.end(),
                                 [](char b) { return static_cast<unsigned char>(b) < 0x80; });
        EXPECT_EQ(ascii, c.glyphs == Glyphs::spaces) << label;
    }
}

} // namespace
