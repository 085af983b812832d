#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "bench/modes.h"

namespace banc {
namespace {

using horloge = std::chrono::steady_clock;

struct Morceau {
    horloge::time_point quand;
    std::size_t octets;
};

bool ecrit_tout(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t e = write(fd, p, n);
        if (e < 0 && errno == EINTR) continue;
        if (e <= 0) return false;
        p += e;
        n -= std::size_t(e);
    }
    return true;
}

} // namespace

int mode_octets(int argc, char** argv) {
    if (argc < 4) return 2;
    const char* fichier = argv[2];
    winsize taille{};
    if (ioctl(STDIN_FILENO, TIOCGWINSZ, &taille) != 0) taille = {50, 160, 0, 0};
    termios avant{};
    bool terminal = tcgetattr(STDIN_FILENO, &avant) == 0;
    int maitre = -1;
    pid_t pid = forkpty(&maitre, nullptr, terminal ? &avant : nullptr, &taille);
    if (pid < 0) return 1;
    if (pid == 0) {
        execv(argv[3], argv + 3);
        _exit(127);
    }
    // Our terminal passes the replies it sends (to queries of the program) through untouched.
    if (terminal) {
        termios brut = avant;
        cfmakeraw(&brut);
        tcsetattr(STDIN_FILENO, TCSANOW, &brut);
    }
    std::vector<Morceau> morceaux;
    morceaux.reserve(1 << 16);
    std::vector<char> tampon(1 << 16);
    std::string fin; // the last of the output, for what the program said on leaving
    pollfd fds[2] = {{maitre, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = read(maitre, tampon.data(), tampon.size());
            if (n <= 0) break; // the program has ended and closed its terminal
            morceaux.push_back({horloge::now(), std::size_t(n)});
            fin.append(tampon.data(), std::size_t(n));
            if (fin.size() > 8192) fin.erase(0, fin.size() - 4096);
            if (!ecrit_tout(STDOUT_FILENO, tampon.data(), std::size_t(n))) break;
        }
        if (fds[1].revents & POLLIN) {
            ssize_t n = read(STDIN_FILENO, tampon.data(), tampon.size());
            if (n > 0)
                ecrit_tout(maitre, tampon.data(), std::size_t(n));
            else
                fds[1].fd = -1;
        }
    }
    int statut = 0;
    waitpid(pid, &statut, 0);
    if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &avant);
    close(maitre);

    // Each refresh writes at its place on the grid of refreshes that starts with the set-up's
    // output, never before it and, unless the machine stalls, well within the period after it.
    // Frames that write nothing keep their place as empty slots.
    const char* r = std::getenv("CUBES_REFRESH");
    double periode = 1.0 / (r ? std::atof(r) : 70.086);
    std::vector<std::size_t> rafales;
    for (const auto& m : morceaux) {
        double t = std::chrono::duration<double>(m.quand - morceaux.front().quand).count();
        auto place = std::size_t(std::max(0.0, std::floor(t / periode + 0.15)));
        if (place >= rafales.size()) rafales.resize(place + 1, 0);
        rafales[place] += m.octets;
    }
    std::FILE* f = std::fopen(fichier, "w");
    if (!f) return 1;
    int code = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128;
    bool absent = code == 1 && fin.find("not part of this build") != std::string::npos;
    std::fprintf(f, "statut %d\nabsent %d\nrafales %zu\n", code, absent ? 1 : 0, rafales.size());
    for (std::size_t r : rafales) std::fprintf(f, "rafale %zu\n", r);
    std::fclose(f);
    return 0;
}

} // namespace banc
