// A window run meets what other programs do to its window and its display server: a window
// grown past what can be allocated, a server that stops answering (before the start or during
// the run), a window destroyed, unmapped, minimised or reparented, the window manager killed.
// Whatever happens, the run ends through its shut-down at the first signal, or goes on, and the
// recording is whole; what ends it is said on one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <thread>

#include "tests/support/needs.h"
#include "tests/support/one_line.h"
#include "tests/support/recordings.h"
#include "tests/support/run.h"
#include "tests/support/wait.h"
#include "tests/support/x_server.h"

namespace {

using namespace std::chrono_literals;

using support::files;
using support::XServer;

// The program's window on the display, once it is on screen; empty while there is none.
std::string window_of(const XServer& x, const std::string& program) {
    std::string id =
        support::command(x.display, "xdotool search --onlyvisible --name '^" + program + "$'");
    return id.substr(0, id.find('\n'));
}

// The root window's id, as xwininfo tells it.
std::string root_window(const XServer& x) {
    std::string info = support::command(x.display, "xwininfo -root");
    auto i = info.find("Window id: ");
    return i == std::string::npos ? "" : info.substr(i + 11, info.find(' ', i + 11) - i - 11);
}

// A window run recording a GIF on a server of the test's own, which a step of the test acts on
// once the window is up and some refreshes into the run (from another thread, while the run
// goes on here); then the run's signals, if any, each at its moment.
struct WindowRun {
    std::string program = "cullcube";
    std::string directory, gif;
    support::Launch launch;
    support::Result result;

    WindowRun(const XServer& x, const std::string& name) {
        directory = support::temporary_directory(name);
        gif = directory + "/turn.gif";
        launch = support::launch(
            program, {{"DISPLAY", x.display}, {"CUBES_DISPLAY", "window"}, {"CUBES_RECORD", gif}});
        launch.seconds_limit = 60;
    }

    // The step gets the window's id and the program's process, once both are known and the run
    // has waited for 20 refreshes more since, so that frames are on screen and recorded.
    void run(const XServer& x, const std::function<void(const std::string&, pid_t)>& step) {
        std::atomic<bool> done{false};
        std::thread acting([&] {
            std::string id;
            pid_t pid = -1;
            long waits = -1;
            bool ready = support::wait_until(
                [&] {
                    if (done) return true;
                    if (id.empty()) id = window_of(x, program);
                    if (id.empty()) return false;
                    if (pid <= 0)
                        pid = std::atoi(
                            support::command(x.display, "xdotool getwindowpid " + id).c_str());
                    if (pid <= 0) return false;
                    if (waits < 0) waits = support::blocking_waits(pid);
                    return support::blocking_waits(pid) >= waits + 20;
                },
                30s);
            if (ready && !done) step(id, pid);
        });
        result = support::run(launch);
        done = true;
        acting.join();
    }
};

// An X server of each test's own, which the test may stop or take the window manager from.
class WindowFaults : public testing::Test {
  protected:
    void SetUp() override {
        CUBES_NEEDS(support::installed("Xvfb"), "Xvfb is not installed");
        CUBES_NEEDS(CUBES_WITH_SDL, "the window display is not part of this build");
        CUBES_NEEDS_DECODERS();
        std::string error;
        ASSERT_TRUE(server.start(with_manager(), error)) << error;
    }
    virtual bool with_manager() const { return false; }
    XServer server;
};

// 30000x30000 is within what X allows a window, and its 3.6 GB of pixels past what the run may
// allocate under a 1 GB address space, on any machine. The run must end at the next refresh,
// by itself; were it to go on drawing nothing instead, one SIGTERM, sent once it has waited for
// many refreshes more, must end it just as well.
TEST_F(WindowFaults, AWindowGrownPastWhatCanBeAllocatedEndsTheRunWithItsSizeSaid) {
    WindowRun w(server, "window_too_large");
    constexpr rlim_t address_space = rlim_t(1) << 30;
    w.launch.limits = {{RLIMIT_AS, {address_space, address_space}}};
    w.launch.seconds_limit = 30;
    std::atomic<bool> grown{false};
    std::atomic<long> waits_then{0};
    w.launch.signals = {{SIGTERM, [&](pid_t p, const support::Result&) {
                             return grown && support::blocking_waits(p) >= waits_then + 100;
                         }}};
    w.run(server, [&](const std::string& id, pid_t pid) {
        waits_then = support::blocking_waits(pid);
        support::command(server.display, "xdotool windowsize --sync " + id + " 30000 30000");
        grown = true;
    });
    EXPECT_EQ(w.result.exit_status, 1) << w.result.errors;
    support::expect_one_line(w.result, "cullcube",
                             "window: cannot draw in a window of 30000x30000 pixels");
    EXPECT_EQ(files(w.directory), std::vector<std::string>{"turn.gif"});
    EXPECT_TRUE(support::whole_gif("cullcube", w.gif));
}

// A server stopped under a run: the first Ctrl-C ends it through its shut-down, which finds the
// server silent and says so.
TEST_F(WindowFaults, AServerStoppedDuringTheRunIsEndedByOneInterrupt) {
    WindowRun w(server, "server_stopped_during");
    std::atomic<bool> stopped{false};
    w.launch.signals = {{SIGINT, [&](pid_t, const support::Result&) { return stopped.load(); }}};
    w.run(server, [&](const std::string&, pid_t) {
        server.pause_server();
        stopped = true;
    });
    EXPECT_EQ(w.result.signals_sent, 1);
    EXPECT_EQ(w.result.exit_status, 1) << w.result.errors;
    support::expect_one_line(w.result, "cullcube",
                             "window: the display server on display " + server.display +
                                 " stopped answering");
    EXPECT_EQ(files(w.directory), std::vector<std::string>{"turn.gif"});
    EXPECT_TRUE(support::whole_gif("cullcube", w.gif));
}

// Asleep in a wait of its own before anything opened: on the server, which does not answer.
bool asleep_waiting(pid_t pid) { return support::asleep_in(pid, {SYS_poll, SYS_ppoll}); }

TEST_F(WindowFaults, AServerStoppedBeforeTheStartIsEndedByOneInterrupt) {
    server.pause_server();
    std::string directory = support::temporary_directory("server_stopped_before");
    auto l = support::launch("cullcube", {{"DISPLAY", server.display},
                                          {"CUBES_DISPLAY", "window"},
                                          {"CUBES_RECORD", directory + "/turn.gif"}});
    l.seconds_limit = 30;
    l.signals = {{SIGINT, [](pid_t p, const support::Result&) { return asleep_waiting(p); }}};
    auto r = support::run(l);
    EXPECT_EQ(r.signals_sent, 1);
    // Nothing was shown or recorded: the program ends as the signal would have ended it.
    EXPECT_EQ(r.exit_status, 128 + SIGINT) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_TRUE(files(directory).empty());
}

// A display server of the test's own that begins to answer the first client to connect and
// then falls silent: as one stopped the moment the window began to open. On Linux's abstract socket
// of a free display number, which Xlib tries first, so that no file is made.
class FallingSilent {
  public:
    FallingSilent() {
        for (int n = 170; n < 400 && fd < 0; ++n) {
            std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
            struct stat e;
            if (stat(name.c_str(), &e) == 0) continue;
            int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un u{};
            u.sun_family = AF_UNIX;
            name.copy(u.sun_path + 1, sizeof u.sun_path - 2);
            auto size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (bind(s, reinterpret_cast<sockaddr*>(&u), size) == 0 && listen(s, 16) == 0) {
                fd = s;
                display = ":" + std::to_string(n);
            } else {
                close(s);
            }
        }
        if (fd < 0) return;
        answering = std::thread([this] {
            first = accept(fd, nullptr, nullptr);
            char opening[64];
            if (first >= 0 && read(first, opening, sizeof opening) > 0) {
                // The first byte of an acceptance, whose rest never comes.
                char reply = 1;
                if (write(first, &reply, 1) != 1) return;
            }
        });
    }
    ~FallingSilent() {
        if (fd < 0) return;
        shutdown(fd, SHUT_RDWR);
        answering.join();
        if (first >= 0) close(first);
        close(fd);
    }
    std::string display;
    int fd = -1;
    int first = -1; // the one client answered, left waiting for the rest

  private:
    std::thread answering;
};

TEST(ServerFallingSilent, WhileTheWindowOpensIsGivenUpOnOneLine) {
    CUBES_NEEDS(CUBES_WITH_SDL, "the window display is not part of this build");
    FallingSilent server;
    ASSERT_GE(server.fd, 0) << "no display number free";
    std::string directory = support::temporary_directory("server_falling_silent");
    auto l = support::launch("cullcube", {{"DISPLAY", server.display},
                                          {"CUBES_DISPLAY", "window"},
                                          {"CUBES_RECORD", directory + "/turn.gif"}});
    l.seconds_limit = 30;
    auto r = support::run(l);
    EXPECT_EQ(r.exit_status, 1) << r.errors;
    support::expect_one_line(r, "cullcube",
                             "window: the display server on display " + server.display +
                                 " stopped answering");
    EXPECT_TRUE(files(directory).empty());
}

struct SilentCase {
    const char* name;
    const char* display_mode; // CUBES_DISPLAY; empty: left unset (auto)
    int status;
};

class SilentServer : public WindowFaults, public testing::WithParamInterface<SilentCase> {};

// Left alone, a run gives up on a server that does not answer within the bound, on one line;
// asked for any display, it goes on to the next (here none: standard output is a pipe).
TEST_P(SilentServer, IsGivenUpOnOneLineAndAutomaticGoesOn) {
    server.pause_server();
    std::string directory = support::temporary_directory(std::string("silent_") + GetParam().name);
    std::string raw = directory + "/turn.raw";
    std::vector<std::pair<std::string, std::string>> env{{"DISPLAY", server.display},
                                                         {"CUBES_RECORD", raw},
                                                         {"CUBES_FRAMES", "3"},
                                                         {"CUBES_REFRESH", "0"}};
    if (*GetParam().display_mode) env.push_back({"CUBES_DISPLAY", GetParam().display_mode});
    auto l = support::launch("wirecube", env);
    l.seconds_limit = 30;
    auto r = support::run(l);
    EXPECT_EQ(r.exit_status, GetParam().status) << r.errors;
    support::expect_one_line(r, "wirecube",
                             "window: cannot open a window on display " + server.display +
                                 ": the display server did not answer within 5 s");
    if (GetParam().status == 0) {
        EXPECT_TRUE(support::whole_raw("wirecube", support::read_file(raw)));
        EXPECT_EQ(support::read_file(raw).size(), 3u * 64000);
    } else {
        EXPECT_TRUE(files(directory).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, SilentServer,
                         testing::Values(SilentCase{"window", "window", 1},
                                         SilentCase{"automatic", "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// What another client does to the window, and what the run then does: go on, or end with its
// cause said. The runs that go on are ended by one signal once they have waited for more
// refreshes since.
struct ClientCase {
    const char* name;
    const char* command; // xdotool's, with the window's id after it
    bool with_manager;
    const char* cause; // nullptr: the run goes on
};

class OtherClient : public WindowFaults, public testing::WithParamInterface<ClientCase> {
  protected:
    bool with_manager() const override { return GetParam().with_manager; }
};

TEST_P(OtherClient, LeavesTheRunGoingOnOrEndedWithItsCauseAndTheRecordingWhole) {
    const ClientCase& c = GetParam();
    WindowRun w(server, std::string("other_client_") + c.name);
    std::atomic<bool> acted{false};
    std::atomic<long> waits_then{0};
    if (!c.cause)
        w.launch.signals = {{SIGTERM, [&](pid_t p, const support::Result&) {
                                 return acted && support::blocking_waits(p) >= waits_then + 20;
                             }}};
    w.run(server, [&](const std::string& id, pid_t pid) {
        std::string what = c.command;
        if (what == "kill manager")
            server.kill_manager();
        else if (what == "reparent")
            support::command(server.display,
                             "xdotool windowreparent " + id + " " + root_window(server));
        else
            support::command(server.display, "xdotool " + what + " " + id);
        waits_then = support::blocking_waits(pid);
        acted = true;
    });
    if (c.cause) {
        EXPECT_EQ(w.result.exit_status, 1) << w.result.errors;
        support::expect_one_line(w.result, "cullcube", c.cause);
    } else {
        EXPECT_EQ(w.result.exit_status, 0) << w.result.errors;
        EXPECT_EQ(w.result.errors, "");
    }
    EXPECT_EQ(files(w.directory), std::vector<std::string>{"turn.gif"});
    EXPECT_TRUE(support::whole_gif("cullcube", w.gif));
}

INSTANTIATE_TEST_SUITE_P(
    Actions, OtherClient,
    testing::Values(ClientCase{"Destroyed", "windowclose", false,
                               "window: the window was destroyed by another program on display :"},
                    ClientCase{"DestroyedUnderAManager", "windowclose", true,
                               "window: the window was destroyed by another program on display :"},
                    ClientCase{"ConnectionKilled", "windowkill", false,
                               "window: lost the connection to the display server on display :"},
                    ClientCase{"Unmapped", "windowunmap", false, nullptr},
                    ClientCase{"Minimised", "windowminimize", true, nullptr},
                    // Out of the manager's frame, straight onto the desktop.
                    ClientCase{"Reparented", "reparent", true, nullptr},
                    ClientCase{"ManagerKilled", "kill manager", true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
