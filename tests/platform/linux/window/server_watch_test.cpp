// Where an X server listens for a display name, and whether a server there answers a new
// client: asked of sockets of the test's own that answer, refuse, stay silent or are full.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/linux/window/server_watch.h"

namespace {

using namespace std::chrono_literals;
using pc::window::Answer;
using pc::window::ServerAddress;

// An address as text: "@name" for an abstract local socket, the path of another, "ip port".
std::string text(const ServerAddress& a) {
    if (a.address.ss_family == AF_UNIX) {
        auto* u = reinterpret_cast<const sockaddr_un*>(&a.address);
        std::size_t n = a.size - offsetof(sockaddr_un, sun_path);
        if (n > 0 && u->sun_path[0] == '\0') return "@" + std::string(u->sun_path + 1, n - 1);
        return std::string(u->sun_path);
    }
    char ip[INET6_ADDRSTRLEN] = "";
    int port = 0;
    if (a.address.ss_family == AF_INET) {
        auto* i = reinterpret_cast<const sockaddr_in*>(&a.address);
        inet_ntop(AF_INET, &i->sin_addr, ip, sizeof ip);
        port = ntohs(i->sin_port);
    } else {
        auto* i = reinterpret_cast<const sockaddr_in6*>(&a.address);
        inet_ntop(AF_INET6, &i->sin6_addr, ip, sizeof ip);
        port = ntohs(i->sin6_port);
    }
    return std::string(ip) + " " + std::to_string(port);
}

struct NameCase {
    const char* display;
    std::vector<std::string> addresses; // empty: left to Xlib
};

class ServerAddresses : public testing::TestWithParam<NameCase> {};

// The X11 conventions: a local display N listens on /tmp/.X11-unix/XN, Linux's abstract
// socket of that name first; a TCP display N on port 6000 + N.
TEST_P(ServerAddresses, AreThoseXlibTries) {
    std::vector<ServerAddress> found;
    bool known = pc::window::server_addresses(GetParam().display, found);
    EXPECT_EQ(known, !GetParam().addresses.empty());
    std::vector<std::string> seen;
    for (const auto& a : found) seen.push_back(text(a));
    if (known) {
        EXPECT_EQ(seen, GetParam().addresses);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ServerAddresses,
    testing::Values(NameCase{":5", {"@/tmp/.X11-unix/X5", "/tmp/.X11-unix/X5"}},
                    NameCase{":12.1", {"@/tmp/.X11-unix/X12", "/tmp/.X11-unix/X12"}},
                    NameCase{"unix:0", {"@/tmp/.X11-unix/X0", "/tmp/.X11-unix/X0"}},
                    NameCase{"unix/:3", {"@/tmp/.X11-unix/X3", "/tmp/.X11-unix/X3"}},
                    NameCase{"127.0.0.1:10.0", {"127.0.0.1 6010"}},
                    NameCase{"tcp/127.0.0.1:2", {"127.0.0.1 6002"}},
                    NameCase{"[::1]:1", {"::1 6001"}}, NameCase{"host::0", {}},
                    NameCase{"nothing", {}}, NameCase{":", {}}, NameCase{":x", {}},
                    NameCase{":1x", {}}, NameCase{"/no/such/socket", {}}));

// A local socket of the test's own, listening; the answers are the test's to give. In a
// folder of its own under /tmp: a socket's path has room for some hundred bytes only, fewer
// than a checkout's build tree may take.
struct Listening {
    std::string folder, path;
    int fd = -1;
    explicit Listening(int backlog = 4) {
        char name[] = "/tmp/cubes-socket-XXXXXX";
        folder = mkdtemp(name) ? name : "/tmp";
        path = folder + "/X";
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un u{};
        u.sun_family = AF_UNIX;
        path.copy(u.sun_path, sizeof u.sun_path - 1);
        bind(fd, reinterpret_cast<sockaddr*>(&u), sizeof u);
        listen(fd, backlog);
    }
    ~Listening() {
        if (fd >= 0) close(fd);
        unlink(path.c_str());
        rmdir(folder.c_str());
    }
    std::vector<ServerAddress> where() const {
        std::vector<ServerAddress> a;
        EXPECT_TRUE(pc::window::server_addresses(path, a)) << path;
        return a;
    }
};

// XAUTHORITY set for the test's time, as it was afterwards.
class Authorisation {
  public:
    explicit Authorisation(const std::string& path) {
        if (const char* v = std::getenv("XAUTHORITY")) before = v, had = true;
        setenv("XAUTHORITY", path.c_str(), 1);
    }
    ~Authorisation() {
        if (had)
            setenv("XAUTHORITY", before.c_str(), 1);
        else
            unsetenv("XAUTHORITY");
    }

  private:
    std::string before;
    bool had = false;
};

Answer ask(const std::vector<ServerAddress>& where, std::chrono::milliseconds within = 300ms) {
    return pc::window::ask_server(where, pc::window::steady::now() + within, 0ms);
}

TEST(AskServer, ASocketNamedByItsPathIsTriedAlone) {
    Listening server;
    std::vector<ServerAddress> a = server.where();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(text(a[0]), server.path);
    // A screen after the path is the same socket.
    ASSERT_TRUE(pc::window::server_addresses(server.path + ".1", a));
    EXPECT_EQ(text(a[0]), server.path);
}

TEST(AskServer, AServerThatRepliesAnswersAndIsSentTheConnectionOpening) {
    Listening server;
    Authorisation none("/nonexistent/Xauthority");
    std::vector<unsigned char> opening(12);
    std::thread replying([&] {
        int c = accept(server.fd, nullptr, nullptr);
        std::size_t got = 0;
        while (got < opening.size()) {
            ssize_t n = read(c, opening.data() + got, opening.size() - got);
            if (n <= 0) break;
            got += std::size_t(n);
        }
        unsigned char failed = 0; // a refusal, the first byte of a reply
        EXPECT_EQ(write(c, &failed, 1), 1);
        close(c);
    });
    EXPECT_EQ(ask(server.where(), 10s), Answer::answered);
    replying.join();
    // The X protocol's opening: byte order 'l', an unused byte, protocol 11.0, with no
    // authorisation file none (two zero lengths), two unused bytes.
    EXPECT_EQ(opening, (std::vector<unsigned char>{'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(AskServer, AServerThatClosesTheConnectionAnswers) {
    Listening server;
    std::thread closing([&] { close(accept(server.fd, nullptr, nullptr)); });
    EXPECT_EQ(ask(server.where(), 10s), Answer::answered);
    closing.join();
}

TEST(AskServer, AServerThatNeverAcceptsIsSilent) {
    Listening server;
    EXPECT_EQ(ask(server.where()), Answer::silent);
}

TEST(AskServer, AServerWhoseQueueIsFullIsSilent) {
    Listening server(0);
    std::vector<int> queued;
    std::vector<ServerAddress> a = server.where();
    for (int i = 0; i < 64; ++i) {
        int c = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        queued.push_back(c);
        if (connect(c, reinterpret_cast<const sockaddr*>(&a[0].address), a[0].size) != 0) break;
    }
    EXPECT_EQ(ask(a), Answer::silent);
    for (int c : queued) close(c);
}

TEST(AskServer, NothingListeningIsAbsent) {
    Listening server;
    std::vector<ServerAddress> a = server.where();
    close(server.fd);
    server.fd = -1;
    unlink(server.path.c_str());
    EXPECT_EQ(ask(a), Answer::absent);
}

// An authorisation file's entry, as xauth writes it: family, address, display number, name
// and data, each but the family preceded by its length, all big-endian.
std::string entry(int family, const std::string& address, const std::string& number,
                  const std::string& name, const std::string& data) {
    auto counted = [](const std::string& v) {
        return std::string{char(v.size() >> 8), char(v.size())} + v;
    };
    return std::string{char(family >> 8), char(family)} + counted(address) + counted(number) +
           counted(name) + counted(data);
}

std::string host_name() {
    char name[256] = "";
    gethostname(name, sizeof name - 1);
    return name;
}

struct CookieCase {
    const char* name;
    std::string file;
    std::string data; // the cookie that must be sent; empty: none
};

class Opening : public testing::TestWithParam<CookieCase> {};

// Display 7 on a local socket: Xlib sends the first MIT-MAGIC-COOKIE-1 entry for this machine's
// name (family 256) or for any address (65535), for display 7 or for every display.
TEST_P(Opening, CarriesTheCookieXlibWouldSend) {
    char name[] = "/tmp/cubes-xauth-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, GetParam().file.data(), GetParam().file.size()),
              ssize_t(GetParam().file.size()));
    close(fd);
    std::string opening;
    {
        Authorisation file(name);
        std::vector<ServerAddress> a;
        ASSERT_TRUE(pc::window::server_addresses(":7", a));
        opening = pc::window::connection_opening(a[0]);
    }
    unlink(name);
    const std::string& cookie = GetParam().data;
    std::string expected = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (!cookie.empty()) {
        expected[6] = 18; // "MIT-MAGIC-COOKIE-1", padded to 20
        expected[8] = char(cookie.size());
        expected += std::string("MIT-MAGIC-COOKIE-1") + std::string(2, '\0') + cookie;
    }
    EXPECT_EQ(opening, expected);
}

const std::string cookie(16, '\x5a'), other(16, '\x33');

INSTANTIATE_TEST_SUITE_P(
    Files, Opening,
    testing::Values(
        CookieCase{"Local", entry(256, host_name(), "7", "MIT-MAGIC-COOKIE-1", cookie), cookie},
        CookieCase{"AnyAddress", entry(65535, "", "7", "MIT-MAGIC-COOKIE-1", cookie), cookie},
        CookieCase{"EveryDisplay", entry(256, host_name(), "", "MIT-MAGIC-COOKIE-1", cookie),
                   cookie},
        CookieCase{"FirstOfTwo",
                   entry(256, host_name(), "7", "MIT-MAGIC-COOKIE-1", cookie) +
                       entry(65535, "", "7", "MIT-MAGIC-COOKIE-1", other),
                   cookie},
        CookieCase{"OtherDisplay",
                   entry(256, host_name(), "8", "MIT-MAGIC-COOKIE-1", other) +
                       entry(256, host_name(), "7", "MIT-MAGIC-COOKIE-1", cookie),
                   cookie},
        CookieCase{"OtherHost",
                   entry(256, "elsewhere-" + host_name(), "7", "MIT-MAGIC-COOKIE-1", other), ""},
        CookieCase{"OtherScheme", entry(256, host_name(), "7", "XDM-AUTHORIZATION-1", other), ""},
        CookieCase{"Truncated",
                   entry(256, host_name(), "7", "MIT-MAGIC-COOKIE-1", cookie).substr(0, 20), ""},
        CookieCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
