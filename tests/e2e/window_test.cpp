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

// The window titled with the program's name, once it is on screen; empty if the run ends first.
std::string find_window(const XServer& x, const std::string& title,
                        const BackgroundRun& background) {
    auto limit = std::chrono::steady_clock::now() + 20s;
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

struct Sample {
    int x, y; // in the 320x200 picture
    std::uint8_t colour;
};

// Where each colour of a frame is surest to be seen whatever the rounding of the scaling: the
// deepest pixel of each colour (the centre of a face, or of the background), and the pixels of
// that colour nearest each side of the picture among those well inside it, which pin the scale
// and the placement; "well inside" is two pixels from any other colour, a margin that the
// rounding of any nearest-neighbour scaling keeps.
std::vector<Sample> samples(const std::vector<std::uint8_t>& image) {
    constexpr int L = 320, H = 200;
    std::vector<int> d(L * H, 1 << 20);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < L; ++x)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int u = x + dx, v = y + dy;
                    if (u >= 0 && u < L && v >= 0 && v < H && image[v * L + u] != image[y * L + x])
                        d[y * L + x] = 1;
                }
    // Chessboard distance to the nearest pixel of another colour, in two passes.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < L; ++x)
            for (auto [dx, dy] : {std::pair{-1, -1}, {0, -1}, {1, -1}, {-1, 0}}) {
                int u = x + dx, v = y + dy;
                if (u >= 0 && u < L && v >= 0)
                    d[y * L + x] = std::min(d[y * L + x], d[v * L + u] + 1);
            }
    for (int y = H - 1; y >= 0; --y)
        for (int x = L - 1; x >= 0; --x)
            for (auto [dx, dy] : {std::pair{1, 1}, {0, 1}, {-1, 1}, {1, 0}}) {
                int u = x + dx, v = y + dy;
                if (u >= 0 && u < L && v < H)
                    d[y * L + x] = std::min(d[y * L + x], d[v * L + u] + 1);
            }
    std::vector<Sample> e;
    for (int c = 0; c < 256; ++c) {
        int deep = -1, best = 0;
        for (int i = 0; i < L * H; ++i)
            if (image[i] == c && d[i] > deep) deep = d[i], best = i;
        if (deep < 0) continue;
        e.push_back({best % L, best / L, std::uint8_t(c)});
        int threshold = std::min(deep, 2);
        int g = L, dr = -1, h = H, b = -1, ig = 0, idr = 0, ih = 0, ib = 0;
        for (int i = 0; i < L * H; ++i) {
            if (image[i] != c || d[i] < threshold) continue;
            int x = i % L, y = i / L;
            if (x < g) g = x, ig = i;
            if (x > dr) dr = x, idr = i;
            if (y < h) h = y, ih = i;
            if (y > b) b = y, ib = i;
        }
        for (int i : {ig, idr, ih, ib}) e.push_back({i % L, i / L, std::uint8_t(c)});
    }
    // And a coarse grid over the whole picture, so that no two different frames pass.
    for (int y = 5; y < H; y += 10)
        for (int x = 5; x < L; x += 10)
            if (d[y * L + x] >= 2) e.push_back({x, y, image[y * L + x]});
    return e;
}

// The samples that the capture does not show in their palette colour, at the centre of where
// their picture pixel lands in the window.
std::vector<std::string> gaps(const Capture& c, const Rect& where, const std::vector<Sample>& e) {
    std::vector<std::string> wrong;
    for (const auto& s : e) {
        int x = where.x + (2 * s.x + 1) * where.l / 640;
        int y = where.y + (2 * s.y + 1) * where.h / 400;
        const std::uint8_t* p = &c.rgb[(std::size_t(y) * c.width + x) * 3];
        const auto& v = support::published_vga_palette[s.colour];
        if (p[0] != support::widened(v.r) || p[1] != support::widened(v.g) ||
            p[2] != support::widened(v.b)) {
            std::ostringstream m;
            m << "picture (" << s.x << "," << s.y << ") colour " << int(s.colour) << " at window ("
              << x << "," << y << ") shows " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
            wrong.push_back(m.str());
        }
    }
    return wrong;
}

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

struct Seen {
    std::vector<int> sequence;         // what each capture showed: -1 the blank screen, k frame k
    Capture first_image;               // the first capture of frame 0
    std::vector<std::string> unknowns; // captures that were none of these
    std::string sizes;                 // the window sizes captured
    int wrong_pixels = -1;             // in the first capture of frame 0
};

// Captures the window until the run ends, and tells which frame each capture showed, given
// where the picture must be in a window of the capture's size.
Seen look(const XServer& x, const std::string& id, const BackgroundRun& background, int frames,
          Rect (*place)(int width, int height), const std::string& program,
          const std::string& directory) {
    std::vector<std::vector<std::uint8_t>> images{std::vector<std::uint8_t>(64000, 0)};
    for (int k = 0; k < frames; ++k) images.push_back(support::golden_frame(program, k));
    std::vector<std::vector<Sample>> expected_values;
    for (const auto& i : images) expected_values.push_back(samples(i));
    Seen seen;
    while (background.in_progress()) {
        Capture c = capture(x, id);
        if (c.rgb.empty()) { // not viewable yet, or already gone
            std::this_thread::sleep_for(20ms);
            continue;
        }
        std::string size = std::to_string(c.width) + "x" + std::to_string(c.height) + " ";
        if (seen.sizes.find(size) == std::string::npos) seen.sizes += size;
        Rect where = place(c.width, c.height);
        if (where.l == 0) continue; // not yet at the size the test is after
        // Frames one degree apart differ only along their edges: the closest one is the
        // candidate, and it must then show every sample exactly.
        int near = 0, minus = 1 << 30;
        for (int k = 0; k <= frames; ++k) {
            int n = differences(c, where, images[k]);
            if (n < minus) minus = n, near = k;
        }
        int found = gaps(c, where, expected_values[near]).empty() ? near - 1 : -2;
        if (found == 0 && seen.first_image.rgb.empty()) seen.wrong_pixels = minus;
        if (found == -2) {
            std::string path =
                directory + "/unknown" + std::to_string(seen.unknowns.size()) + ".ppm";
            write_ppm(c, path);
            auto e = gaps(c, where, expected_values[near]);
            seen.unknowns.push_back(
                path + ": closest to " +
                (near ? "frame " + std::to_string(near - 1) : std::string("blank")) + ", " +
                std::to_string(e.size()) + " samples wrong, first " + e[0]);
            continue;
        }
        if (found == 0 && seen.first_image.rgb.empty()) seen.first_image = c;
        if (seen.sequence.empty() || seen.sequence.back() != found) seen.sequence.push_back(found);
    }
    return seen;
}

std::string text(const std::vector<int>& sequence) {
    std::string s;
    for (int k : sequence)
        s += (k < 0 ? std::string("blank") : "frame " + std::to_string(k)) + "; ";
    return s;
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

// Refreshes at 2 Hz leave each frame on screen for half a second, long enough to be caught by
// a capture: frame k shows from refresh k+2 on.
TEST_P(Image, ShowsEachFrameThroughThePaletteAtTheWindowScale) {
    const ImageCase& cases = GetParam();
    constexpr int frames = 6;
    std::string directory = support::temporary_directory(std::string("window_") + cases.name);
    auto l = support::launch(cases.program, {{"DISPLAY", server->display},
                                             {"CUBES_DISPLAY", "window"},
                                             {"CUBES_REFRESH", "2"},
                                             {"CUBES_ASPECT", cases.aspect},
                                             {"CUBES_FRAMES", std::to_string(frames)}});
    l.seconds_limit = 60;
    BackgroundRun background(l);
    std::string id = find_window(*server, cases.program, background);
    ASSERT_FALSE(id.empty()) << "no window titled " << cases.program;
    if (cases.resize_width)
        command(server->display, "xdotool windowsize " + id + " " +
                                     std::to_string(cases.resize_width) + " " +
                                     std::to_string(cases.resize_height));
    Seen seen = look(*server, id, background, frames, cases.place, cases.program, directory);
    auto r = background.wait();
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_TRUE(seen.unknowns.empty()) << seen.unknowns[0];
    EXPECT_EQ(seen.wrong_pixels, 0);
    ASSERT_FALSE(seen.first_image.rgb.empty())
        << "frame 0 never seen; seen: " << text(seen.sequence) << "window sizes: " << seen.sizes;
    write_ppm(seen.first_image, directory + "/frame0.ppm");
    // In order, each frame once: the window shows every refresh and skips none.
    for (std::size_t i = 1; i < seen.sequence.size(); ++i)
        EXPECT_EQ(seen.sequence[i], seen.sequence[i - 1] + 1) << text(seen.sequence);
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
std::pair<int, int> wait_for_size(const XServer& x, const std::string& id, int l, int h) {
    auto limit = std::chrono::steady_clock::now() + 10s;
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

TEST_F(ManagedWindow, StartsFullScreenWhenAsked) {
    constexpr int frames = 6;
    std::string directory = support::temporary_directory("window_fullscreen");
    auto l = support::launch("facecube", {{"DISPLAY", server->display},
                                          {"CUBES_DISPLAY", "window"},
                                          {"CUBES_FULLSCREEN", "1"},
                                          {"CUBES_REFRESH", "2"},
                                          {"CUBES_FRAMES", std::to_string(frames)}});
    BackgroundRun background(l);
    std::string id = find_window(*server, "facecube", background);
    ASSERT_FALSE(id.empty());
    Seen seen = look(*server, id, background, frames, fullscreen, "facecube", directory);
    auto r = background.wait();
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_TRUE(seen.unknowns.empty()) << seen.unknowns[0];
    EXPECT_FALSE(seen.first_image.rgb.empty())
        << "frame 0 never seen full screen; seen: " << text(seen.sequence)
        << "window sizes: " << seen.sizes;
    EXPECT_EQ(seen.wrong_pixels, 0);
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
