// What the programs say includes text from outside (paths, environment values, their own name):
// control characters in it are shown escaped, so a message can neither drive the user's terminal
// nor break its one line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include "tests/support/in_terminal.h"
#include "tests/support/quoting.h"
#include "tests/support/run.h"

namespace {

using namespace std::chrono_literals;

// Escape sequences that would retitle the terminal, clear it and split the line.
const std::string hostile = "\x1b]2;retitled\x07\x1b[2J\r\nfake line\x7f";
const std::string shown = "\\x1b]2;retitled\\x07\\x1b[2J\\x0d\\x0afake line\\x7f";

testing::AssertionResult one_clean_line(const std::string& errors) {
    if (errors.empty() || errors.back() != '\n')
        return testing::AssertionFailure() << "not a line: " << errors;
    for (std::size_t i = 0; i + 1 < errors.size(); i++) {
        unsigned char c = static_cast<unsigned char>(errors[i]);
        if (c < 0x20 || c == 0x7f)
            return testing::AssertionFailure() << "a control character at " << i << ": " << errors;
    }
    return testing::AssertionSuccess();
}

struct Case {
    const char* name;
    std::string program; // a path, or a name beside the tests
    std::vector<std::pair<std::string, std::string>> env;
    std::string start; // how the message begins
};

class Message : public testing::TestWithParam<Case> {};

TEST_P(Message, ShowsOutsideTextEscapedOnOneLine) {
    const Case& c = GetParam();
    std::string program = c.program;
    auto env = c.env;
    std::string directory = support::temporary_directory(c.name);
    for (auto& [name, value] : env) {
        auto at = value.find("{d}");
        if (at != std::string::npos) value.replace(at, 3, directory);
        if (name == "LD_PRELOAD") value = support::preloadable(value);
    }
    if (program == "symlink") {
        // The program under a name of the user's choosing.
        program = directory + "/cube" + hostile;
        ASSERT_EQ(symlink(support::program_path("wirecube").c_str(), program.c_str()), 0);
    }
    auto l = support::launch(program, env);
    l.seconds_limit = 20;
    auto r = support::run(l);
    EXPECT_NE(r.exit_status, 0);
    EXPECT_TRUE(one_clean_line(r.errors));
    std::string start = c.start;
    auto at = start.find("{d}");
    if (at != std::string::npos) start.replace(at, 3, support::shown(directory));
    EXPECT_EQ(r.errors.rfind(start, 0), 0u) << r.errors;
    EXPECT_NE(r.errors.find(shown), std::string::npos) << r.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Message,
    testing::Values(Case{"recording_path",
                         "cullcube",
                         {{"CUBES_DISPLAY", "none"},
                          {"CUBES_RECORD", "{d}/absent" + hostile + "/x.raw"}},
                         "cullcube: {d}/absent"},
                    Case{"recording_gif",
                         "facecube",
                         {{"CUBES_DISPLAY", "none"}, {"CUBES_RECORD", "{d}/" + hostile + "/x.gif"}},
                         "facecube: {d}/"},
                    Case{"display_name",
                         "wirecube",
                         {{"CUBES_DISPLAY", "window"}, {"DISPLAY", ":97" + hostile}},
                         "wirecube: window: "},
                    Case{"wayland_name",
                         "wirecube",
                         {{"CUBES_DISPLAY", "window"},
                          {"WAYLAND_DISPLAY", "w" + hostile},
                          {"XDG_RUNTIME_DIR", ""}},
                         "wirecube: window: "},
                    Case{"program_name", "symlink", {{"CUBES_FRAMES", "abc"}}, "cube\\x1b]2;"},
                    Case{"program_name_no_frame",
                         "symlink",
                         {{"LD_PRELOAD", CUBES_FAILING_MALLOC}},
                         "cube\\x1b]2;"}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(ProgressLine, ShowsThePathEscaped) {
    // Recording headless with standard error on a terminal: the progress line names the file.
    ASSERT_TRUE(support::tmux_present()) << "tmux: tools/deps.sh test";
    std::string directory = support::temporary_directory("progress");
    support::Tmux t(200, 24);
    // Typed, the escapes would be keys: the shell makes them from its $'...' quoting.
    std::string path =
        support::quoted(directory + "/t") + "$'\\e]2;retitled\\a\\e[2J\\r\\nfake line\\x7f'.raw";
    t.line("printf '\\033]2;before\\007'; CUBES_DISPLAY=none CUBES_FRAMES=20 CUBES_RECORD=" + path +
           " " + support::quoted(support::program_path("cullcube")) + "; echo status $? > " +
           support::quoted(directory + "/status"));
    ASSERT_TRUE(
        support::wait_until([&] { return !support::read_text(directory + "/status").empty(); }));
    EXPECT_EQ(support::read_text(directory + "/status"), "status 0\n");
    EXPECT_EQ(t.format("#{pane_title}"), "before") << "the terminal was retitled";
    std::string pane = t.tmux("capture-pane -p -J");
    // A path too wide for the line is shortened at its start: its end, the file's name, stays.
    EXPECT_NE(pane.find("cullcube: recording "), std::string::npos) << pane;
    EXPECT_NE(pane.find("/progress/t" + shown + ".raw: 20 of 20 frames"), std::string::npos)
        << pane;
}

TEST(ProgressLine, AShortenedPathBeginsWithAWholeEscape) {
    // Quotes, each shown as four characters: at four widths in a row, the path's kept end begins
    // at each place in an escape, and the line shows it from the next whole one.
    ASSERT_TRUE(support::tmux_present()) << "tmux: tools/deps.sh test";
    std::string directory = support::temporary_directory("short");
    std::string path = directory + "/" + std::string(12, '\'') + ".raw";
    std::string all = support::shown(path);
    for (int columns = 60; columns < 64; columns++) {
        SCOPED_TRACE(columns);
        support::Tmux t(columns, 10);
        std::string status = directory + "/status" + std::to_string(columns);
        t.line("CUBES_DISPLAY=none CUBES_FRAMES=20 CUBES_RECORD=" + support::quoted(path) + " " +
               support::quoted(support::program_path("cullcube")) + "; echo status $? > " +
               support::quoted(status));
        ASSERT_TRUE(support::wait_until([&] { return !support::read_text(status).empty(); }));
        std::string pane = t.tmux("capture-pane -p -J");
        std::size_t at = pane.find("cullcube: recording ...");
        ASSERT_NE(at, std::string::npos) << pane;
        std::size_t from = at + std::strlen("cullcube: recording ...");
        std::size_t end = pane.find(": 20 of 20 frames", from);
        ASSERT_NE(end, std::string::npos) << pane;
        std::string kept = pane.substr(from, end - from);
        ASSERT_FALSE(kept.empty()) << pane;
        // The end of the path as shown, from the start of an escape or of a character.
        EXPECT_EQ(all.substr(all.size() - kept.size()), kept);
        EXPECT_TRUE(kept[0] == '\\' || kept.rfind(".raw", 0) == 0) << kept;
    }
}

} // namespace
