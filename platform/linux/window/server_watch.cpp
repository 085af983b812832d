#include "platform/linux/window/server_watch.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/linux/display/display.h"

namespace pc::window {
namespace {

ServerAddress local_socket(const std::string& path, bool abstract) {
    ServerAddress a;
    auto* u = reinterpret_cast<sockaddr_un*>(&a.address);
    u->sun_family = AF_UNIX;
    std::size_t offset = abstract ? 1 : 0;
    std::size_t n = std::min(path.size(), sizeof u->sun_path - 1 - offset);
    std::memcpy(u->sun_path + offset, path.data(), n);
    a.size = socklen_t(offsetof(sockaddr_un, sun_path) + offset + n + (abstract ? 0 : 1));
    return a;
}

int milliseconds_until(steady::time_point t) {
    auto rest = std::chrono::ceil<std::chrono::milliseconds>(t - steady::now()).count();
    return rest <= 0 ? 0 : int(std::min<long long>(rest, 1 << 30));
}

// The wait for one event of a connection attempt, which an ending signal shortens and the stop
// descriptor ends. What the socket showed, or the reason the wait ended without it.
struct Wait {
    steady::time_point deadline;
    steady::duration grace;
    int stop;
    bool signalled = false;
    // POLLIN or POLLOUT on fd, until the deadline: 1 it came, 0 the time is up, -1 stopped.
    int until(int fd, short event) {
        for (;;) {
            int heard = signalled ? -1 : ending_signal_descriptor();
            pollfd p[3] = {{fd, event, 0}, {heard, POLLIN, 0}, {stop, POLLIN, 0}};
            int n = poll(p, 3,
                         fd < 0 ? std::min(20, milliseconds_until(deadline))
                                : milliseconds_until(deadline));
            if (n < 0 && errno != EINTR) return 0;
            if (p[2].revents) return -1;
            if (p[1].revents && !signalled) {
                signalled = true;
                deadline = std::min(deadline, steady::now() + grace);
            }
            if (p[0].revents) return 1;
            if (steady::now() >= deadline) return 0;
            if (fd < 0 && n == 0) return 1; // a pause, for a connection to try again
        }
    }
};

// The name of a local socket as its bytes, trailing zeros left out, or the whole address of
// any other, so that the bound and the connected forms of one address compare equal.
std::string address_key(const sockaddr_storage& a, socklen_t size) {
    std::string key(reinterpret_cast<const char*>(&a), std::min<std::size_t>(size, sizeof a));
    if (a.ss_family == AF_UNIX)
        while (key.size() > offsetof(sockaddr_un, sun_path) + 1 && key.back() == '\0')
            key.pop_back();
    return key;
}

} // namespace

bool server_addresses(const std::string& display, std::vector<ServerAddress>& out) {
    out.clear();
    std::string name = display, protocol;
    // A socket named by its path, perhaps followed by a screen.
    if (!name.empty() && name[0] == '/') {
        struct stat s;
        std::string path = name;
        if (stat(path.c_str(), &s) != 0) {
            auto dot = path.rfind('.');
            if (dot == std::string::npos) return false;
            path.resize(dot);
            if (stat(path.c_str(), &s) != 0) return false;
        }
        if (!S_ISSOCK(s.st_mode)) return false;
        out.push_back(local_socket(path, false));
        return true;
    }
    if (auto slash = name.find('/'); slash != std::string::npos) {
        protocol = name.substr(0, slash);
        name = name.substr(slash + 1);
    }
    auto colon = name.rfind(':');
    if (colon == std::string::npos) return false;
    std::string host = name.substr(0, colon);
    // DECnet's host::number is for Xlib alone.
    if (!host.empty() && host.back() == ':') return false;
    const char* digits = name.c_str() + colon + 1;
    char* end = nullptr;
    long number = std::strtol(digits, &end, 10);
    if (end == digits || (*end && *end != '.') || number < 0 || number > 59535) return false;
    std::string file = "/tmp/.X11-unix/X" + std::to_string(number);
    auto numbered = [&](ServerAddress a) {
        a.display_number = std::to_string(number);
        out.push_back(a);
    };
    if (protocol == "unix" || protocol == "local" || host.empty() || host == "unix") {
        if (!protocol.empty() && protocol != "unix" && protocol != "local") return false;
        numbered(local_socket(file, true));
        numbered(local_socket(file, false));
        return true;
    }
    if (!protocol.empty() && protocol != "tcp" && protocol != "inet" && protocol != "inet6")
        return false;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_family = protocol == "inet" ? AF_INET : protocol == "inet6" ? AF_INET6 : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(6000 + number).c_str(), &hints, &found) != 0)
        return false;
    for (addrinfo* i = found; i; i = i->ai_next) {
        ServerAddress a;
        std::memcpy(&a.address, i->ai_addr, i->ai_addrlen);
        a.size = i->ai_addrlen;
        numbered(a);
    }
    freeaddrinfo(found);
    return !out.empty();
}

namespace {

// The authorisation file's families (X11's Xauth.h).
constexpr int family_internet = 0, family_internet6 = 6, family_local = 256, family_wild = 65535;

// The family and address under which the authorisation file knows a server: a local one, or one
// reached over the loopback, under this machine's name.
std::pair<int, std::string> authorisation_address(const ServerAddress& server) {
    auto local = [] {
        char name[256] = "";
        gethostname(name, sizeof name - 1);
        return std::pair<int, std::string>{family_local, name};
    };
    const sockaddr_storage& a = server.address;
    if (a.ss_family == AF_INET) {
        auto* i = reinterpret_cast<const sockaddr_in*>(&a);
        const auto* bytes = reinterpret_cast<const char*>(&i->sin_addr);
        if (bytes[0] == 127) return local();
        return {family_internet, std::string(bytes, 4)};
    }
    if (a.ss_family == AF_INET6) {
        auto* i = reinterpret_cast<const sockaddr_in6*>(&a);
        if (IN6_IS_ADDR_LOOPBACK(&i->sin6_addr)) return local();
        const auto* bytes = reinterpret_cast<const char*>(&i->sin6_addr);
        if (IN6_IS_ADDR_V4MAPPED(&i->sin6_addr))
            return {family_internet, std::string(bytes + 12, 4)};
        return {family_internet6, std::string(bytes, 16)};
    }
    return local();
}

} // namespace

std::string connection_opening(const ServerAddress& server) {
    std::string name, data;
    std::string path;
    if (const char* f = std::getenv("XAUTHORITY"); f && *f)
        path = f;
    else if (const char* home = std::getenv("HOME"); home && *home)
        path = std::string(home) + "/.Xauthority";
    if (FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb")) {
        auto [family, address] = authorisation_address(server);
        auto number = [&](int& n) {
            int high = std::fgetc(f), low = std::fgetc(f);
            n = high << 8 | low;
            return high != EOF && low != EOF;
        };
        auto field = [&](std::string& v) {
            int n;
            if (!number(n)) return false;
            v.resize(std::size_t(n));
            return n == 0 || std::fread(v.data(), 1, v.size(), f) == v.size();
        };
        // The first entry for the server, as Xlib takes it.
        int entry_family;
        std::string entry_address, entry_number, entry_name, entry_data;
        while (number(entry_family) && field(entry_address) && field(entry_number) &&
               field(entry_name) && field(entry_data)) {
            bool here =
                entry_family == family_wild || (entry_family == family && entry_address == address);
            bool display = entry_number.empty() || entry_number == server.display_number;
            if (here && display && entry_name == "MIT-MAGIC-COOKIE-1") {
                name = entry_name;
                data = entry_data;
                break;
            }
        }
        std::fclose(f);
    }
    auto padded = [](std::string s) { return s.append((4 - s.size() % 4) % 4, '\0'); };
    // Byte order, an unused byte, protocol 11.0, the two lengths, two unused bytes.
    std::string opening("l\0\13\0\0\0", 6);
    for (std::size_t n : {name.size(), data.size()}) opening += {char(n & 0xFF), char(n >> 8)};
    opening += std::string(2, '\0');
    return opening + padded(name) + padded(data);
}

Answer ask_server(const std::vector<ServerAddress>& where, steady::time_point deadline,
                  steady::duration grace, int stop, ServerAddress* reached) {
    Wait wait{deadline, grace, stop};
    auto ended = [&](int how) {
        if (how < 0) return Answer::stopped;
        return wait.signalled ? Answer::interrupted : Answer::silent;
    };
    bool listening = false;
    for (const ServerAddress& a : where) {
        int fd = socket(a.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        auto address = reinterpret_cast<const sockaddr*>(&a.address);
        int r;
        // A local server that has stopped taking clients keeps its queue full: the attempt is
        // made again until the deadline.
        while ((r = connect(fd, address, a.size)) != 0 && errno == EAGAIN) {
            listening = true;
            if (int how = wait.until(-1, 0); how <= 0) {
                close(fd);
                return ended(how);
            }
        }
        if (r != 0 && errno == EINPROGRESS) {
            int how = wait.until(fd, POLLOUT);
            if (how <= 0) {
                close(fd);
                return ended(how);
            }
            int error = 0;
            socklen_t size = sizeof error;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
            r = error ? -1 : 0;
        }
        if (r != 0) {
            close(fd);
            continue;
        }
        // Any reply, a refusal included, is an answer, and so is the connection closed by the
        // server before the opening is even sent. With the authorisation Xlib would send, the
        // server has no refusal to log, nor an ssh that forwards it one to print.
        std::string opening = connection_opening(a);
        bool sent =
            send(fd, opening.data(), opening.size(), MSG_NOSIGNAL) == ssize_t(opening.size());
        int how = sent ? wait.until(fd, POLLIN) : 1;
        close(fd);
        if (how <= 0) return ended(how);
        if (reached) *reached = a;
        return Answer::answered;
    }
    return listening ? ended(0) : Answer::absent;
}

void ServerWatch::start(const std::vector<ServerAddress>& s) {
    server = s;
    watcher.start([this] { run(); });
}

void ServerWatch::stop() { watcher.stop(); }

void ServerWatch::enter() {
    if (depth++ == 0) since.store(steady::now().time_since_epoch().count());
}

void ServerWatch::leave() {
    if (--depth == 0) since.store(0);
}

// Asleep until a call has lasted long enough to ask the server whether it still answers: a
// second, or a fifth of one once an ending signal came. A server that answers is asked again a
// second later while the call still waits; one that does not answer in the time given it (its
// connection bound, or the grace after a signal) has its connections cut.
void ServerWatch::run() {
    using namespace std::chrono_literals;
    bool signalled = false;
    steady::time_point next_question{};
    // When a call begun then is asked about.
    auto ask_at = [&](steady::time_point begun) {
        return std::max(begun + (signalled ? 200ms : 1000ms), next_question);
    };
    for (;;) {
        auto begun = steady::time_point(steady::duration(since.load()));
        bool in_call = begun.time_since_epoch().count() != 0;
        int timeout = !in_call ? (signalled ? 100 : 1000) : milliseconds_until(ask_at(begun));
        int heard = signalled ? -1 : ending_signal_descriptor();
        pollfd p[2] = {{watcher.wake[0], POLLIN, 0}, {heard, POLLIN, 0}};
        if (poll(p, 2, timeout) < 0 && errno != EINTR) return;
        if (p[0].revents) return;
        if (p[1].revents) signalled = true;
        begun = steady::time_point(steady::duration(since.load()));
        auto now = steady::now();
        if (begun.time_since_epoch().count() == 0 || now < ask_at(begun)) continue;
        Answer a = ask_server(server, now + (signalled ? signal_grace : connect_bound),
                              signal_grace, watcher.wake[0]);
        if (a == Answer::stopped) return;
        if (a == Answer::interrupted) signalled = true;
        if (a == Answer::answered) {
            next_question = steady::now() + 1s;
            continue;
        }
        // The call may have ended meanwhile, the server only slow: then nothing is cut.
        if (since.load() == 0) continue;
        cut_connections();
        return;
    }
}

// Every connection of the process to the server, Xlib's and any other library's: shut down,
// not closed, so that the descriptors stay theirs while each wait on them ends.
void ServerWatch::cut_connections() {
    cut.store(true);
    auto to_server = [&](int fd) {
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return false;
        std::string key = address_key(peer, size);
        for (const ServerAddress& a : server)
            if (address_key(a.address, a.size) == key) return true;
        return false;
    };
    std::vector<int> fds;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') fds.push_back(std::atoi(e->d_name));
        closedir(d);
    } else {
        for (int fd = 0; fd < 4096; ++fd) fds.push_back(fd);
    }
    for (int fd : fds)
        if (to_server(fd)) shutdown(fd, SHUT_RDWR);
}

} // namespace pc::window
