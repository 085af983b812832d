// PNG and GIF recordings of real runs, read back by libpng and giflib and compared, through the
// palette, with a raw recording of the same run; and every way writing them can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <pty.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tests/support/golden.h"
#include "tests/support/images.h"
#include "tests/support/quoting.h"
#include "tests/support/run.h"
#include "tests/support/tmux.h"

namespace {

namespace fs = std::filesystem;
using support::run;
using Env = std::vector<std::pair<std::string, std::string>>;

constexpr std::size_t image_size = 64000;

Env no_display(int frames, const std::string& path) {
    return {{"CUBES_DISPLAY", "none"},
            {"CUBES_REFRESH", "0"},
            {"CUBES_FRAMES", std::to_string(frames)},
            {"CUBES_RECORD", path}};
}

// The frames of a raw recording of the same run, as the screen showed them.
std::vector<support::ImageRgb> raw_recording(const std::string& program, int frames) {
    std::string raw = support::temporary_directory("raw") + "/turn.raw";
    auto r = run(support::launch(program, no_display(frames, raw)));
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    auto bytes = support::read_file(raw);
    EXPECT_EQ(bytes.size(), std::size_t(frames) * image_size);
    std::vector<support::ImageRgb> images;
    for (std::size_t k = 0; (k + 1) * image_size <= bytes.size(); ++k)
        images.push_back(support::in_colours(bytes.data() + k * image_size));
    return images;
}

int rows(const std::string& s) { return int(std::count(s.begin(), s.end(), '\n')); }

class Recording : public testing::TestWithParam<const char*> {};

TEST_P(Recording, GifOfAFullTurnPlaysEveryOtherFrameOnTheRunsClock) {
    CUBES_NEEDS_DECODERS();
    const int frames = 360;
    auto raw = raw_recording(GetParam(), frames);
    ASSERT_EQ(raw.size(), std::size_t(frames));
    std::string gif = support::temporary_directory("gif") + "/turn.gif";
    auto r = run(support::launch(GetParam(), no_display(frames, gif)));
    ASSERT_EQ(r.exit_status, 0) << r.errors;

    support::Gif g = support::read_gif(gif);
    ASSERT_EQ(g.error, "");
    EXPECT_EQ(g.width, 320);
    EXPECT_EQ(g.height, 200);
    EXPECT_EQ(g.palette, support::published_palette_bytes());
    EXPECT_TRUE(g.endless_loop);
    // At the VGA's 70.086 Hz a frame lasts 1.43 hundredths: every second one is kept.
    ASSERT_EQ(g.images.size(), std::size_t(frames / 2));
    int start = 0;
    for (std::size_t i = 0; i < g.images.size(); ++i) {
        int k = int(2 * i);
        EXPECT_TRUE(g.images[i].screen == raw[std::size_t(k)]) << "GIF frame " << i;
        EXPECT_GE(g.images[i].delay, 2) << "GIF frame " << i;
        EXPECT_LE(std::abs(start - 100.0 * k / 70.086), 0.5) << "GIF frame " << i;
        start += g.images[i].delay;
    }
    EXPECT_LE(std::abs(start - 100.0 * frames / 70.086), 0.5);
    auto size = fs::file_size(gif);
    RecordProperty("bytes", std::to_string(size));
    EXPECT_LT(size, 200u * 1024) << "a full turn should stay small";
}

TEST_P(Recording, PngWithoutAFieldHoldsTheLastFrame) {
    CUBES_NEEDS_DECODERS();
    auto raw = raw_recording(GetParam(), 31);
    ASSERT_EQ(raw.size(), 31u);
    std::string directory = support::temporary_directory("png");
    auto r = run(support::launch(GetParam(), no_display(31, directory + "/image.png")));
    ASSERT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_EQ(support::files(directory), std::vector<std::string>{"image.png"});
    support::Png p = support::read_png(directory + "/image.png");
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 200);
    EXPECT_EQ(p.depth, 8);
    EXPECT_EQ(p.colour_type, 3); // indexed
    EXPECT_EQ(p.palette, support::published_palette_bytes());
    EXPECT_TRUE(p.image == raw[30]);
}

INSTANTIATE_TEST_SUITE_P(Three, Recording, testing::Values("wirecube", "facecube", "cullcube"));

// The names the C library gives the pattern are the names of the files.
TEST(Png, APathWithAFieldGivesOneFilePerFrame) {
    CUBES_NEEDS_DECODERS();
    const int frames = 12;
    auto raw = raw_recording("wirecube", frames);
    ASSERT_EQ(raw.size(), std::size_t(frames));
    for (const char* pattern : {"f%04d.png", "%d.png", "f%5u.png", "img%i-x.png"}) {
        SCOPED_TRACE(pattern);
        std::string directory = support::temporary_directory("png");
        std::string path = directory + "/" + pattern;
        auto r = run(support::launch("wirecube", no_display(frames, path)));
        ASSERT_EQ(r.exit_status, 0) << r.errors;
        std::vector<std::string> expected_values;
        for (int k = 0; k < frames; ++k) {
            char name[64];
            std::snprintf(name, sizeof name, pattern, k);
            support::Png p = support::read_png(directory + "/" + name);
            ASSERT_EQ(p.error, "") << name;
            EXPECT_TRUE(p.image == raw[std::size_t(k)]) << name;
            expected_values.push_back(name);
        }
        std::sort(expected_values.begin(), expected_values.end());
        EXPECT_EQ(support::files(directory), expected_values);
    }
}

// What a failed recording must look like: one line naming the file and the cause, status 1,
// and nothing left that looks finished.
void fails_cleanly(const support::Result& r, const std::string& program, const std::string& file,
                   const std::string& cause) {
    EXPECT_EQ(r.exit_status, 1) << r.errors;
    EXPECT_EQ(rows(r.errors), 1) << r.errors;
    EXPECT_EQ(r.errors.rfind(program + ": " + support::shown(file) + ": ", 0), 0u) << r.errors;
    EXPECT_NE(r.errors.find(cause), std::string::npos) << r.errors;
}

struct Path {
    const char* name;
    const char* path; // under the test's directory unless it starts with /
    const char* file; // the file the message must name, likewise
    const char* cause;
};

std::ostream& operator<<(std::ostream& os, const Path& c) { return os << c.name; }

class BadPath : public testing::TestWithParam<Path> {};

TEST_P(BadPath, StopsBeforeTheRunWithTheCause) {
    const Path& c = GetParam();
    std::string directory = support::temporary_directory("impossible");
    auto under = [&](const char* p) { return p[0] == '/' ? std::string(p) : directory + "/" + p; };
    auto r = run(support::launch("facecube", no_display(5, under(c.path))));
    fails_cleanly(r, "facecube", under(c.file), c.cause);
    EXPECT_TRUE(fs::is_empty(directory));
}

INSTANTIATE_TEST_SUITE_P(Case, BadPath,
                         testing::Values(Path{"GifUnderAFile", "/dev/null/turn.gif",
                                              "/dev/null/turn.gif", "Not a directory"},
                                         Path{"PngInAMissingDirectory", "absent/image.png",
                                              "absent/image.png", "No such file or directory"},
                                         Path{"FramesInAMissingDirectory", "absent/f%03d.png",
                                              "absent/f000.png", "No such file or directory"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A full disk, met three ways: the device that is always full, a small file system that fills
// up, and a limit on file size.
enum class FullBy { device, tmpfs, limit };

struct Disk {
    const char* name;
    FullBy full;
    const char* file; // the recording's name inside the full place
    const char* cause;
    rlim_t limit = 0; // bytes a file may hold, for FullBy::limit
};

std::ostream& operator<<(std::ostream& os, const Disk& d) { return os << d.name; }

class DiskFull : public testing::TestWithParam<Disk> {};

TEST_P(DiskFull, FailsSayingSoAndLeavesNothingHalfWritten) {
    CUBES_NEEDS_DECODERS();
    const Disk& d = GetParam();
    std::string directory = support::temporary_directory("full");
    std::string path = directory + "/" + d.file;
    bool rises = false;
    if (d.full == FullBy::device) {
        fs::create_symlink("/dev/full", path);
    } else if (d.full == FullBy::tmpfs) {
        if (mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=48k") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
        rises = true;
    }
    // The limit is set on this process only while the program starts, which inherits it.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    auto signal_before = std::signal(SIGXFSZ, SIG_IGN);
    if (d.full == FullBy::limit) {
        rlimit small = before;
        small.rlim_cur = d.limit;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    auto r = run(support::launch("cullcube", no_display(360, path)));
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signal_before);

    auto remaining = support::files(directory);
    std::string file = path;
    if (file.find('%') != std::string::npos) {
        // Frames written before the disk filled are whole; the one that failed is not there.
        ASSERT_FALSE(remaining.empty());
        for (const auto& n : remaining) {
            EXPECT_EQ(support::read_png(directory + "/" + n).error, "") << n;
            EXPECT_EQ(n.find(".png."), std::string::npos) << "temporary file left: " << n;
        }
        char name[256];
        std::snprintf(name, sizeof name, path.c_str(), int(remaining.size()));
        file = name;
    } else if (d.full == FullBy::device) {
        EXPECT_EQ(remaining, std::vector<std::string>{d.file});
    } else {
        EXPECT_TRUE(remaining.empty()) << remaining.front();
    }
    if (rises) umount(directory.c_str());
    fails_cleanly(r, "cullcube", file, d.cause);
}

INSTANTIATE_TEST_SUITE_P(
    Case, DiskFull,
    testing::Values(Disk{"GifOnDevFull", FullBy::device, "full.gif", "No space left on device"},
                    Disk{"PngOnDevFull", FullBy::device, "full.png", "No space left on device"},
                    Disk{"GifOnTmpfs", FullBy::tmpfs, "turn.gif", "No space left on device"},
                    Disk{"FramesOnTmpfs", FullBy::tmpfs, "f%03d.png", "No space left on device"},
                    Disk{"GifOverSizeLimit", FullBy::limit, "turn.gif", "File too large",
                         48 * 1024},
                    Disk{"PngOverSizeLimit", FullBy::limit, "image.png", "File too large", 512}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pattern, ABadPatternIsRefusedBeforeAnythingIsWritten) {
    for (const char* pattern : {"f%d%d.png", "f%s.png", "100%.png", "f%-4d.png", "f%123d.png"}) {
        SCOPED_TRACE(pattern);
        std::string directory = support::temporary_directory("motif");
        std::string path = directory + "/" + pattern;
        auto r = run(support::launch("wirecube", no_display(3, path)));
        EXPECT_EQ(r.exit_status, 2);
        EXPECT_EQ(rows(r.errors), 1) << r.errors;
        EXPECT_NE(r.errors.find(support::shown(path)), std::string::npos) << r.errors;
        EXPECT_TRUE(fs::is_empty(directory));
    }
}

// A run that ends before its first frame has no picture to give.
TEST(NoImage, ARunWithNoFrameSaysThereIsNothingToWrite) {
    for (const char* file : {"empty.gif", "empty.png"}) {
        SCOPED_TRACE(file);
        std::string directory = support::temporary_directory("empty");
        std::string path = directory + "/" + file;
        auto r = run(support::launch("wirecube", no_display(0, path)));
        fails_cleanly(r, "wirecube", path, "no frame was presented");
        EXPECT_TRUE(fs::is_empty(directory));
    }
    std::string directory = support::temporary_directory("empty");
    auto r = run(support::launch("wirecube", no_display(0, directory + "/f%d.png")));
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_TRUE(fs::is_empty(directory)) << "no frame, no file";
}

// A run on a pseudo-terminal, as in a shell: standard error on it, and standard output too when
// the terminal display is to be used. Gives what the program wrote there and whether the
// terminal's modes were as before once it ended.
struct OnTerminal {
    std::string write;
    int exit_status = -1;
    bool render_modes = false;
};

OnTerminal on_terminal(const std::string& program, const Env& env, bool display) {
    OnTerminal t;
    int controller = -1, device_end = -1;
    winsize size{24, 80, 0, 0};
    if (openpty(&controller, &device_end, nullptr, nullptr, &size) != 0) return t;
    termios before{};
    tcgetattr(controller, &before);
    std::vector<std::string> variables = {"TERM=xterm-256color"};
    for (const auto& [n, v] : env) variables.push_back(n + "=" + v);
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string path = support::program_path(program);
    pid_t pid = fork();
    if (pid == 0) {
        close(controller);
        // The terminal becomes the program's own, as a shell's is, for /dev/tty to open.
        setsid();
        ioctl(device_end, TIOCSCTTY, 0);
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(display ? device_end : null_fd, 1);
        dup2(device_end, 2);
        char* argv[] = {path.data(), nullptr};
        execve(path.c_str(), argv, envp.data());
        _exit(127);
    }
    close(device_end);
    char buffer[4096];
    ssize_t n;
    // Once the program has ended, the terminal's other side reads as an error.
    while ((n = read(controller, buffer, sizeof buffer)) > 0)
        t.write.append(buffer, std::size_t(n));
    int s = 0;
    waitpid(pid, &s, 0);
    t.exit_status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    termios after{};
    tcgetattr(controller, &after);
    t.render_modes = after.c_iflag == before.c_iflag && after.c_oflag == before.c_oflag &&
                     after.c_lflag == before.c_lflag;
    close(controller);
    return t;
}

TEST(Progress, RecordingHeadlessShowsOneLineOfProgressOnATerminal) {
    std::string path = support::temporary_directory("progression") + "/turn.gif";
    auto t = on_terminal("wirecube", no_display(40, path), false);
    EXPECT_EQ(t.exit_status, 0) << t.write;
    EXPECT_EQ(rows(t.write), 1) << t.write;
    // The path is longer than the terminal is wide: it loses its beginning.
    std::size_t last = t.write.rfind('\r', t.write.size() - 3);
    ASSERT_NE(last, std::string::npos) << t.write;
    std::string line = t.write.substr(last + 1);
    EXPECT_EQ(line.rfind("wirecube: recording ...", 0), 0u) << line;
    EXPECT_TRUE(line.ends_with("/turn.gif: 40 of 40 frames\r\n")) << line;
    EXPECT_LT(line.size() - 2, 80u) << line;
    // Not on a terminal, nothing is said.
    auto r = run(support::launch("wirecube", no_display(40, path)));
    EXPECT_EQ(r.errors, "");
}

// In a real terminal of any width, the line stays one line: shortened to fit, it is redrawn in
// place however often.
TEST(Progress, TheLineStaysOneLineWhateverTheTerminalsWidth) {
    ASSERT_TRUE(support::tmux_present()) << "tmux is needed: tools/deps.sh test";
    const std::string name = "a-turn-of-the-cube-recorded-on-a-terminal-too-narrow-for.raw";
    ASSERT_EQ(name.size(), 60u);
    struct Case {
        int columns;
        std::string line;
    };
    const Case cases[] = {{120, "wirecube: recording " + name + ": 140 of 140 frames"},
                          // 79 columns: the path's last 37 characters.
                          {80, "wirecube: recording ..." + name.substr(23) + ": 140 of 140 frames"},
                          {40, "wirecube: 140 of 140 frames"},
                          {20, "140 of 140 frames"},
                          {12, "140"}};
    for (const Case& c : cases) {
        const std::string directory = support::temporary_directory("progress_width");
        support::Tmux t(c.columns, 24);
        t.line("cd " + support::quoted(directory) +
               " && unset ${!CUBES_@} DISPLAY WAYLAND_DISPLAY");
        // Two seconds of recording, redrawn ten times a second; typed as one letter, so that the
        // command itself fits the narrowest terminal.
        t.line("export CUBES_DISPLAY=none CUBES_FRAMES=140 CUBES_RECORD=" + name +
               " P=" + support::quoted(support::program_path("wirecube")));
        t.line("r() { \"$P\"; echo $? > exit_status; }; clear");
        // Cleared, the prompt alone at the top.
        ASSERT_TRUE(support::wait_until([&] {
            std::string screen = t.capture(false);
            return screen.rfind("$\n", 0) == 0 || screen.rfind("$ \n", 0) == 0;
        })) << t.capture(false);
        t.line("r");
        ASSERT_TRUE(support::wait_until([&] {
            return !support::read_text(directory + "/exit_status").empty();
        })) << t.capture(false);
        EXPECT_EQ(support::read_text(directory + "/exit_status"), "0\n");
        // The prompt comes back below the one line.
        ASSERT_TRUE(support::wait_until([&] {
            std::string screen = t.capture(false);
            return screen.find("\n$ \n") != std::string::npos ||
                   screen.find("\n$\n") != std::string::npos;
        })) << t.capture(false);
        std::vector<std::string> rows;
        std::istringstream screen(t.capture(false));
        for (std::string row; std::getline(screen, row);) {
            while (!row.empty() && row.back() == ' ') row.pop_back();
            if (!row.empty()) rows.push_back(row);
        }
        EXPECT_EQ(rows, (std::vector<std::string>{"$ r", c.line, "$"})) << c.columns << " columns";
    }
}

TEST(Progress, AFailureIsToldOnALineOfItsOwn) {
    std::string directory = support::temporary_directory("progression");
    fs::create_symlink("/dev/full", directory + "/full.gif");
    auto t = on_terminal("wirecube", no_display(360, directory + "/full.gif"), false);
    EXPECT_EQ(t.exit_status, 1) << t.write;
    EXPECT_NE(t.write.find("\nwirecube: " + support::shown(directory) +
                           "/full.gif: write failed: No space left on device\r\n"),
              std::string::npos)
        << t.write;
}

// A recording that fails while the terminal shows the run: the terminal is given back first,
// then the cause is told on it.
TEST(FailureOnTerminal, TheTerminalIsGivenBackBeforeTheCauseIsTold) {
    std::string directory = support::temporary_directory("terminal");
    fs::create_symlink("/dev/full", directory + "/full.gif");
    Env env = no_display(360, directory + "/full.gif");
    env[0].second = "terminal";
    auto t = on_terminal("cullcube", env, true);
    EXPECT_EQ(t.exit_status, 1) << t.write;
    EXPECT_TRUE(t.render_modes);
    std::size_t render = t.write.rfind("\x1b[?1049l");
    std::size_t cause = t.write.find("cullcube: " + support::shown(directory) +
                                     "/full.gif: write failed: No space left on device\r\n");
    ASSERT_NE(render, std::string::npos) << "the alternate screen was never left: " << t.write;
    ASSERT_NE(cause, std::string::npos)
        << t.write.substr(t.write.size() > 300 ? t.write.size() - 300 : 0);
    EXPECT_LT(render, cause);
    EXPECT_EQ(t.write.find("\x1b", cause), std::string::npos) << "drawing after the cause";
}

// make run with neither a display server nor a terminal records a full turn as a GIF.
TEST(MakeRun, HeadlessItRecordsAFullTurnAsAGif) {
    CUBES_NEEDS_DECODERS();
    std::string source = fs::path(__FILE__).parent_path().parent_path().parent_path();
    std::string directory = support::temporary_directory("make_run");
    fs::create_symlink(support::program_path("facecube"), directory + "/facecube");
    auto l = support::launch(source + "/tools/run.sh");
    l.arguments = {directory, "facecube"};
    auto r = run(l);
    ASSERT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_NE(r.output.find(directory + "/facecube.gif"), std::string::npos) << r.output;
    support::Gif g = support::read_gif(directory + "/facecube.gif");
    ASSERT_EQ(g.error, "");
    EXPECT_EQ(g.images.size(), 180u);
}

// On a terminal that cannot show the picture, make run records the turn as it does with none.
TEST(MakeRun, OnADumbTerminalItRecordsAFullTurn) {
    ASSERT_TRUE(support::tmux_present()) << "tmux is needed: tools/deps.sh test";
    std::string source = fs::path(__FILE__).parent_path().parent_path().parent_path();
    std::string directory = support::temporary_directory("make_run_dumb");
    fs::create_symlink(support::program_path("wirecube"), directory + "/wirecube");
    support::Tmux t(80, 24);
    t.line("cd " + support::quoted(directory) + " && unset ${!CUBES_@} DISPLAY WAYLAND_DISPLAY");
    t.line("TERM=dumb CUBES_RUN_FORMAT=raw " + support::quoted(source + "/tools/run.sh") + " . " +
           "wirecube; echo $? > exit_status");
    ASSERT_TRUE(support::wait_until([&] {
        return !support::read_text(directory + "/exit_status").empty();
    })) << t.capture(false);
    EXPECT_EQ(support::read_text(directory + "/exit_status"), "0\n");
    auto raw = support::read_file(directory + "/wirecube.raw");
    EXPECT_EQ(raw.size(), 360 * image_size);
    EXPECT_TRUE(support::check_golden("wirecube", raw));
    EXPECT_NE(t.capture(false).find("No display server and no terminal that can show it: recorded"),
              std::string::npos)
        << t.capture(false);
}

} // namespace
