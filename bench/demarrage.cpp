#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/modes.h"
#include "bench/processus.h"

namespace banc {
namespace {

using horloge = std::chrono::steady_clock;

// The recorder takes each frame right after the display has shown it, so the first byte in a
// recording written to a pipe marks the first frame on the screen.
bool une_fois(const char* programme, double& secondes, int& statut, std::string& erreurs) {
    std::string dossier = dossier_temporaire();
    std::string fifo = dossier + "/premiere.raw";
    if (mkfifo(fifo.c_str(), 0600) != 0) return false;
    int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    auto debut = horloge::now();
    pid_t pid = fork();
    if (pid == 0) {
        setenv("CUBES_RECORD", fifo.c_str(), 1);
        setenv("CUBES_REFRESH", "0", 1);
        setenv("CUBES_FRAMES", "2", 1);
        int e = open((dossier + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (e >= 0) dup2(e, STDERR_FILENO);
        execl(programme, programme, (char*)nullptr);
        _exit(127);
    }
    bool vue = false;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 20000) > 0) {
        if (p.revents & POLLIN) {
            if (!vue) secondes = std::chrono::duration<double>(horloge::now() - debut).count();
            vue = true;
            // Drained to the end: a reader that left early would fail the program's writes.
            char tampon[65536];
            ssize_t n = read(fd, tampon, sizeof tampon);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
        } else if (p.revents & (POLLHUP | POLLERR)) {
            break;
        }
    }
    close(fd);
    int s = 0;
    waitpid(pid, &s, 0);
    statut = WIFEXITED(s) ? WEXITSTATUS(s) : 128;
    erreurs = lit(dossier + "/stderr");
    return vue && statut == 0;
}

} // namespace

int mode_demarrage(int argc, char** argv) {
    if (argc < 4) return 2;
    std::vector<double> fois;
    int statut = 0;
    std::string erreurs;
    for (int i = 0; i < 7; i++) {
        double s = 0;
        if (!une_fois(argv[3], s, statut, erreurs)) break;
        fois.push_back(s);
    }
    std::sort(fois.begin(), fois.end());
    std::FILE* f = std::fopen(argv[2], "w");
    if (!f) return 1;
    bool absent = statut == 1 && erreurs.find("not part of this build") != std::string::npos;
    std::fprintf(f, "statut %d\nabsent %d\nmesures %zu\nmediane %.6f\n", statut, absent ? 1 : 0,
                 fois.size(), fois.empty() ? -1.0 : fois[fois.size() / 2]);
    std::fclose(f);
    return fois.empty() ? 1 : 0;
}

} // namespace banc
