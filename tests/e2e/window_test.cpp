// The programs in a real window on a real X server (Xvfb): what the window shows, through the
// palette and at the window's scale, which keys end the run, and what happens with no server.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/golden.h"
#include "tests/support/needs.h"
#include "tests/support/published_palette.h"
#include "tests/support/run.h"
#include "tests/support/wait.h"
#include "tests/support/x_server.h"

namespace {

using namespace std::chrono_literals;

using support::command;
using support::desktop_height;
using support::desktop_width;
using support::installed;
using support::start_process;
using support::stop_process;
using support::XServer;

// A program running in the background while the test looks at its window.
class BackgroundRun {
  public:
    explicit BackgroundRun(support::Launch l)
        : thread_([this, l] {
              result = support::run(l);
              finished = true;
          }) {}
    ~BackgroundRun() {
        if (thread_.joinable()) thread_.join();
    }
    bool in_progress() const { return !finished; }
    support::Result wait() {
        thread_.join();
        return result;
    }

  private:
    std::atomic<bool> finished{false};
    support::Result result;
    std::thread thread_;
};

// The window titled with the program's name, once it is on screen; empty if the run ends first
// (the run's own limit bounds the wait).
std::string find_window(const XServer& x, const std::string& title,
                        const BackgroundRun& background) {
    auto limit = std::chrono::steady_clock::now() + 180s;
    while (background.in_progress() && std::chrono::steady_clock::now() < limit) {
        std::string id =
            command(x.display, "xdotool search --onlyvisible --name '^" + title + "$'");
        if (!id.empty()) return id.substr(0, id.find('\n'));
        std::this_thread::sleep_for(20ms);
    }
    return "";
}

struct Capture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// The window's pixels as the X server holds them; empty once the window is gone.
Capture capture(const XServer& x, const std::string& id) {
    std::string ppm =
        command(x.display, "timeout -s KILL 3 import -window " + id + " -depth 8 ppm:-");
    Capture c;
    std::istringstream header(ppm);
    std::string magic;
    int maximum = 0;
    if (!(header >> magic >> c.width >> c.height >> maximum) || magic != "P6" || maximum != 255)
        return {};
    std::size_t start = std::size_t(header.tellg()) + 1;
    std::size_t size = std::size_t(c.width) * c.height * 3;
    if (ppm.size() < start + size) return {};
    c.rgb.assign(ppm.begin() + start, ppm.begin() + start + size);
    return c;
}

struct Rect {
    int x, y, l, h;
};

// How many pixels of the picture the capture shows in another colour, each looked at in the
// centre of where it lands.
int differences(const Capture& c, const Rect& where, const std::vector<std::uint8_t>& image) {
    int n = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            int u = where.x + (2 * x + 1) * where.l / 640;
            int v = where.y + (2 * y + 1) * where.h / 400;
            const std::uint8_t* p = &c.rgb[(std::size_t(v) * c.width + u) * 3];
            const auto& d = support::published_vga_palette[image[y * 320 + x]];
            n += p[0] != support::widened(d.r) || p[1] != support::widened(d.g) ||
                 p[2] != support::widened(d.b);
        }
    return n;
}

void write_ppm(const Capture& c, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", c.width, c.height);
    std::fwrite(c.rgb.data(), 1, c.rgb.size(), f);
    std::fclose(f);
}

// The run records each frame as a PNG of its own (frame%d.png), from frame 1 on into named pipes
// the test made: having shown frame k, the program waits for a reader of frame k's pipe, and the
// window holds frame k until the test has looked at it and read the pipe. So every frame from 1
// on is looked at, and looked at while it is the one shown, however slow the machine or the
// capture. (Frame 0's file is opened before the window, so it cannot wait there: it is a file.
// The last frame is recorded as the run leaves mode 13h, with no refresh left to show it.)
class FrameGate {
  public:
    FrameGate(const std::string& directory, int frames) : directory_(directory) {
        for (int k = 1; k < frames; ++k)
            if (mkfifo(path(k).c_str(), 0600) != 0) error = "mkfifo " + path(k);
    }
    std::string pattern() const { return directory_ + "/frame%d.png"; }
    // Frame k shown, its PNG waiting for a reader; false once the run has ended.
    bool wait(pid_t program, const BackgroundRun& background) const {
        support::wait_until(
            [&] { return !background.in_progress() || support::blocked_opening(program); }, 60s);
        return background.in_progress() && support::blocked_opening(program);
    }
    // Reads frame k's PNG to its end, which lets the run go on to frame k + 1.
    std::size_t release(int k, const BackgroundRun& background) const {
        int fd = open(path(k).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return 0;
        std::size_t bytes = 0;
        for (;;) {
            // A pipe that no writer has opened yet is neither readable nor hung up.
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) == 0) {
                if (!background.in_progress()) break;
                continue;
            }
            char buffer[65536];
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) bytes += std::size_t(n);
            else if (n == 0 || errno != EAGAIN) break;
        }
        close(fd);
        return bytes;
    }
    std::string error;

  private:
    std::string path(int k) const { return directory_ + "/frame" + std::to_string(k) + ".png"; }
    std::string directory_;
};

pid_t window_pid(const XServer& x, const std::string& id) {
    return std::atoi(command(x.display, "xdotool getwindowpid " + id).c_str());
}

// What the window showed of each frame from 1 to the one before the last while the run waited
// at that frame's gate: empty when
// it was that frame, through the palette, every pixel where place() puts the picture in a
// window of the capture's size; else what it was, the capture kept beside the test's files.
// At each frame, before the run goes on, at_frame may act on the window.
std::vector<std::string> each_frame(const XServer& x, const std::string& id,
                                    const FrameGate& gate, const BackgroundRun& background,
                                    const std::string& program, int frames,
                                    Rect (*place)(int width, int height),
                                    const std::string& directory,
                                    const std::function<void(int)>& at_frame = {}) {
    std::vector<std::string> verdicts;
    pid_t pid = window_pid(x, id);
    for (int k = 1; k < frames; ++k) {
        std::string f = "frame " + std::to_string(k) + ": ";
        if (!gate.wait(pid, background)) {
            verdicts.push_back(f + "the run ended or never waited at its gate");
            break;
        }
        if (k == frames - 1) {
            gate.release(k, background);
            break;
        }
        Capture c = capture(x, id);
        Rect where = place(c.width, c.height);
        std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        std::string path = directory + "/frame" + std::to_string(k) + ".ppm";
        if (c.rgb.empty()) {
            verdicts.push_back(f + "no capture");
        } else if (where.l == 0) {
            verdicts.push_back(f + "the window is " + size);
        } else if (int n = differences(c, where, support::golden_frame(program, k)); n != 0) {
            verdicts.push_back(f + std::to_string(n) + " pixels differ in the " + size +
                               " window, " + path);
        } else {
            verdicts.push_back("");
        }
        if (!c.rgb.empty()) write_ppm(c, path);
        if (at_frame) at_frame(k);
        gate.release(k, background);
    }
    return verdicts;
}

// From the first frame that the window showed as it must, every frame after it; that first no
// later than `settle`.
std::string judged(const std::vector<std::string>& verdicts, int frames, int settle) {
    std::string all;
    for (const auto& v : verdicts) all += (v.empty() ? "shown; " : v + "; ");
    if (int(verdicts.size()) != frames - 2) return "not every frame seen: " + all;
    auto first = std::find(verdicts.begin(), verdicts.end(), std::string());
    if (first - verdicts.begin() + 1 > settle) return "not shown as it must by frame " +
                                                      std::to_string(settle) + ": " + all;
    if (std::any_of(first, verdicts.end(), [](const std::string& v) { return !v.empty(); }))
        return "a frame after the first shown was not: " + all;
    return "";
}

// One private X server for every test of a suite, with a window manager when the suite asks.
template <bool managed> class WithXServer : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!installed("Xvfb")) return;
        server = new XServer;
        if (!server->start(managed, server_error)) return;
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        CUBES_NEEDS(installed("Xvfb"), "Xvfb is not installed");
        ASSERT_TRUE(server_error.empty()) << server_error;
    }
    static inline XServer* server = nullptr;
    static inline std::string server_error;
};

using Window = WithXServer<false>;

struct ImageCase {
    const char* program;
    const char* aspect;
    int resize_width, resize_height; // 0: the first size
    Rect (*place)(int, int);
    const char* name;
};

// A window of the first size on a 1280x1024 desktop: 80 % of it is 1024x819, which holds
// 320x240 three times (960x720) and 320x200 three times (960x600); the picture fills it.
Rect full_4_3(int l, int h) {
    return l == 960 && h == 720 ? Rect{0, 0, 960, 720} : Rect{0, 0, 0, 0};
}
Rect full_1_1(int l, int h) {
    return l == 960 && h == 600 ? Rect{0, 0, 960, 600} : Rect{0, 0, 0, 0};
}
// Resized wider than 4:3: an 800x600 picture between bars of 100.
Rect wide_4_3(int l, int h) {
    return l == 1000 && h == 600 ? Rect{100, 0, 800, 600} : Rect{0, 0, 0, 0};
}
// Square pixels in a 4:3 window: a 960x600 picture between bars of 60.
Rect top_1_1(int l, int h) {
    return l == 960 && h == 720 ? Rect{0, 60, 960, 600} : Rect{0, 0, 0, 0};
}

class Image : public Window, public testing::WithParamInterface<ImageCase> {};

// Every frame, each held on screen at its gate until looked at. A window resized at frame 1 is
// drawn at its new size from the refresh after the program hears of it: by frame 3.
TEST_P(Image, ShowsEachFrameThroughThePaletteAtTheWindowScale) {
    const ImageCase& cases = GetParam();
    constexpr int frames = 8;
    std::string directory = support::temporary_directory(std::string("window_") + cases.name);
    FrameGate gate(directory, frames);
    ASSERT_EQ(gate.error, "");
    auto l = support::launch(cases.program, {{"DISPLAY", server->display},
                                             {"CUBES_DISPLAY", "window"},
                                             {"CUBES_ASPECT", cases.aspect},
                                             {"CUBES_FRAMES", std::to_string(frames)},
                                             {"CUBES_RECORD", gate.pattern()}});
    l.seconds_limit = 120; // a hang; the frames wait for the test, however long it takes
    BackgroundRun background(l);
    std::string id = find_window(*server, cases.program, background);
    ASSERT_FALSE(id.empty()) << "no window titled " << cases.program;
    auto resize = [&](int k) {
        if (k == 1 && cases.resize_width)
            command(server->display, "xdotool windowsize " + id + " " +
                                         std::to_string(cases.resize_width) + " " +
                                         std::to_string(cases.resize_height));
    };
    auto verdicts = each_frame(*server, id, gate, background, cases.program, frames, cases.place,
                               directory, resize);
    auto r = background.wait();
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(judged(verdicts, frames, cases.resize_width ? 3 : 1), "");
}

INSTANTIATE_TEST_SUITE_P(
    Programs, Image,
    testing::Values(ImageCase{"wirecube", "4:3", 0, 0, full_4_3, "wirecube"},
                    ImageCase{"facecube", "4:3", 0, 0, full_4_3, "facecube"},
                    ImageCase{"cullcube", "4:3", 0, 0, full_4_3, "cullcube"},
                    ImageCase{"facecube", "1:1", 0, 0, full_1_1, "facecube_square"},
                    ImageCase{"facecube", "4:3", 1000, 600, wide_4_3, "facecube_large"},
                    ImageCase{"cullcube", "1:1", 960, 720, top_1_1, "cullcube_tall"}),
    [](const auto& info) { return std::string(info.param.name); });

// Full screen needs a window manager to grant it, as on a desktop.
using ManagedWindow = WithXServer<true>;

std::pair<int, int> window_size(const XServer& x, const std::string& id) {
    std::string info = command(x.display, "xwininfo -id " + id);
    auto read_text = [&](const std::string& key_name) {
        auto i = info.find(key_name);
        return i == std::string::npos ? -1 : std::atoi(info.c_str() + i + key_name.size());
    };
    return {read_text("Width:"), read_text("Height:")};
}

// Waits, within a generous limit, for the window to take a size; gives the last one seen.
std::pair<int, int> wait_for_size(const XServer& x, const std::string& id, int l, int h,
                                  std::chrono::seconds within = 10s) {
    auto limit = std::chrono::steady_clock::now() + within;
    auto t = window_size(x, id);
    while (t != std::pair{l, h} && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(20ms);
        t = window_size(x, id);
    }
    return t;
}

// Waits, as the picture tests do, for the window to be on screen at a size and drawn: found,
// viewable and mapped by the window manager is not yet ready for keys. False after the limit.
bool wait_until_drawn(const XServer& x, const std::string& id, int l, int h,
                      const BackgroundRun& background) {
    auto limit = std::chrono::steady_clock::now() + 20s;
    while (background.in_progress() && std::chrono::steady_clock::now() < limit) {
        if (window_size(x, id) == std::pair{l, h}) {
            Capture c = capture(x, id);
            bool picture =
                std::any_of(c.rgb.begin(), c.rgb.end(), [](std::uint8_t v) { return v != 0; });
            if (c.width == l && c.height == h && picture) return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Gives the window the keyboard focus and waits until it has it.
bool activate(const XServer& x, const std::string& id) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        command(x.display, "timeout -s KILL 5 xdotool windowactivate --sync " + id);
        std::string focus = command(x.display, "xdotool getwindowfocus");
        if (focus.substr(0, focus.find('\n')) == id) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

class Key : public ManagedWindow, public testing::WithParamInterface<const char*> {};

// The full-screen round trip comes after the modifiers in the window's event queue, so once it
// is done they have been seen, and the run must still be going.
TEST_P(Key, ModifiersAndFullScreenTogglesAreNoKeystrokesAndAKeyEndsTheRun) {
    auto l =
        support::launch("cullcube", {{"DISPLAY", server->display}, {"CUBES_DISPLAY", "window"}});
    l.seconds_limit = 60;
    BackgroundRun background(l);
    std::string id = find_window(*server, "cullcube", background);
    if (id.empty() || !wait_until_drawn(*server, id, 960, 720, background)) {
        if (!background.in_progress()) {
            auto r = background.wait();
            FAIL() << "the run ended before its window was drawn: status " << r.exit_status << " "
                   << r.errors;
        }
        auto [width, height] = id.empty() ? std::pair{0, 0} : window_size(*server, id);
        std::string seen = id.empty()
                               ? "none found"
                               : id + " is " + std::to_string(width) + "x" + std::to_string(height);
        FAIL() << "no window titled cullcube drawn at 960x720 within 20 s: " << seen;
    }
    ASSERT_TRUE(activate(*server, id)) << "the window never had the focus";
    command(server->display, "xdotool key shift ctrl alt super Caps_Lock Caps_Lock");
    std::this_thread::sleep_for(300ms); // time enough to end, were a modifier a keystroke
    if (!background.in_progress()) {
        auto r = background.wait();
        FAIL() << "ended by a modifier: status " << r.exit_status << " " << r.errors;
    }
    command(server->display, "xdotool key F11");
    EXPECT_EQ(wait_for_size(*server, id, desktop_width, desktop_height),
              std::pair(desktop_width, desktop_height));
    if (!background.in_progress()) {
        auto r = background.wait();
        FAIL() << "ended by F11: status " << r.exit_status << " " << r.errors;
    }
    command(server->display, "xdotool key alt+Return");
    EXPECT_EQ(wait_for_size(*server, id, 960, 720), std::pair(960, 720));
    EXPECT_TRUE(background.in_progress()) << "a modifier or a full-screen toggle ended the run";
    // Leaving full screen may hand the focus elsewhere for a moment: give it back first.
    EXPECT_TRUE(activate(*server, id)) << "the window did not get the focus back";
    command(server->display, std::string("xdotool key ") + GetParam());
    auto r = background.wait();
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_LT(r.seconds, 50) << "the key did not end the run";
}

// A letter, a key with no character, and one that is neither letter nor arrow.
INSTANTIATE_TEST_SUITE_P(Keys, Key, testing::Values("a", "Left", "Escape"));

// 1280x1024 is 5:4: a 4:3 picture of 1280x960 between bars of 32.
Rect fullscreen(int l, int h) {
    return l == 1280 && h == 1024 ? Rect{0, 32, 1280, 960} : Rect{0, 0, 0, 0};
}

// The window manager grants full screen in its own time: the run waits at frame 1 until it has,
// and the picture fills the screen by frame 3.
TEST_F(ManagedWindow, StartsFullScreenWhenAsked) {
    constexpr int frames = 8;
    std::string directory = support::temporary_directory("window_fullscreen");
    FrameGate gate(directory, frames);
    ASSERT_EQ(gate.error, "");
    auto l = support::launch("facecube", {{"DISPLAY", server->display},
                                          {"CUBES_DISPLAY", "window"},
                                          {"CUBES_FULLSCREEN", "1"},
                                          {"CUBES_FRAMES", std::to_string(frames)},
                                          {"CUBES_RECORD", gate.pattern()}});
    l.seconds_limit = 120; // a hang; the frames wait for the test, however long it takes
    BackgroundRun background(l);
    std::string id = find_window(*server, "facecube", background);
    ASSERT_FALSE(id.empty()) << "no window titled facecube";
    std::pair<int, int> size;
    auto full_screen = [&](int k) {
        if (k == 1) size = wait_for_size(*server, id, desktop_width, desktop_height, 60s);
    };
    auto verdicts = each_frame(*server, id, gate, background, "facecube", frames, fullscreen,
                               directory, full_screen);
    auto r = background.wait();
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_EQ(size, std::pair(desktop_width, desktop_height)) << "never full screen";
    EXPECT_EQ(judged(verdicts, frames, 3), "");
}

// A display number that no server answers.
std::string display_missing() {
    for (int n = 150;; ++n) {
        struct stat e;
        if (stat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &e) != 0)
            return ":" + std::to_string(n);
    }
}

struct NoServerCase {
    const char* name;
    bool with_display;
};

class NoServer : public testing::TestWithParam<NoServerCase> {};

TEST_P(NoServer, AWindowAskedForEndsWithOneLineAndStatusOne) {
    std::vector<std::pair<std::string, std::string>> env{{"CUBES_DISPLAY", "window"}};
    if (GetParam().with_display) env.push_back({"DISPLAY", display_missing()});
    auto r = support::run(support::launch("wirecube", env));
    EXPECT_EQ(r.exit_status, 1);
    // A build without SDL has no window to try.
    const char* line = CUBES_WITH_SDL ? "wirecube: window: cannot open a window"
                                      : "wirecube: the window display is not part of this build\n";
    EXPECT_EQ(r.errors.rfind(line, 0), 0u) << r.errors;
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
    EXPECT_EQ(r.errors.back(), '\n');
    EXPECT_EQ(r.output, "");
}

INSTANTIATE_TEST_SUITE_P(Case, NoServer,
                         testing::Values(NoServerCase{"NoDisplay", false},
                                         NoServerCase{"DisplayWithoutServer", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Automatic, GoesOnWhenTheDisplayCannotBeReached) {
    auto r = support::run(support::launch(
        "wirecube",
        {{"DISPLAY", display_missing()}, {"CUBES_FRAMES", "3"}, {"CUBES_REFRESH", "0"}}));
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.errors, "");
}

} // namespace
