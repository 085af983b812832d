// An X server of its own for tests (Xvfb, with a window manager when asked), and the small
// helpers that start programs against it.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace essai {

using namespace std::chrono_literals;

inline constexpr int largeur_bureau = 1280, hauteur_bureau = 1024;

inline bool installe(const std::string& outil) {
    const char* chemin = std::getenv("PATH");
    std::stringstream dossiers(chemin ? chemin : "/usr/bin:/bin");
    std::string d;
    while (std::getline(dossiers, d, ':'))
        if (access((d + "/" + outil).c_str(), X_OK) == 0) return true;
    return false;
}

inline pid_t demarre_processus(std::vector<std::string> argv, const std::string& affichage,
                               int garde = -1) {
    pid_t pid = fork();
    if (pid == 0) {
        int nul = open("/dev/null", O_RDWR);
        dup2(nul, 0);
        dup2(nul, 1);
        dup2(nul, 2);
        if (garde >= 0) fcntl(garde, F_SETFD, 0);
        if (!affichage.empty()) setenv("DISPLAY", affichage.c_str(), 1);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

inline void arrete_processus(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// Runs a command against the display and gives what it printed; status in *statut.
inline std::string commande(const std::string& affichage, const std::string& ligne,
                            int* statut = nullptr) {
    std::string complete = "DISPLAY=" + affichage + " " + ligne + " 2>/dev/null";
    FILE* f = popen(complete.c_str(), "r");
    std::string sortie;
    if (!f) return sortie;
    char tampon[65536];
    size_t n;
    while ((n = fread(tampon, 1, sizeof tampon, f)) > 0) sortie.append(tampon, n);
    int s = pclose(f);
    if (statut) *statut = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return sortie;
}

// One Xvfb of its own, on a display number it picks and tells once it accepts clients; with a
// window manager when a test needs one to go full screen.
class ServeurX {
  public:
    bool demarre(bool avec_gestionnaire, std::string& erreur) {
        int tube[2];
        if (pipe2(tube, O_CLOEXEC) != 0) return erreur = "pipe", false;
        std::string taille =
            std::to_string(largeur_bureau) + "x" + std::to_string(hauteur_bureau) + "x24";
        xvfb = demarre_processus({"Xvfb", "-displayfd", std::to_string(tube[1]), "-screen", "0",
                                  taille, "-nolisten", "tcp", "-noreset"},
                                 "", tube[1]);
        close(tube[1]);
        std::string numero;
        pollfd p{tube[0], POLLIN, 0};
        while (poll(&p, 1, 20000) > 0) {
            char c;
            if (read(tube[0], &c, 1) != 1 || c == '\n') break;
            numero += c;
        }
        close(tube[0]);
        if (numero.empty()) return erreur = "Xvfb did not start", false;
        affichage = ":" + numero;
        if (!avec_gestionnaire) return true;
        gestionnaire = demarre_processus({"openbox"}, affichage);
        for (int i = 0; i < 200; ++i) {
            if (commande(affichage, "xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                std::string::npos)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return erreur = "openbox did not start on " + affichage, false;
    }
    ~ServeurX() {
        arrete_processus(gestionnaire);
        arrete_processus(xvfb);
    }
    std::string affichage;

  private:
    pid_t xvfb = -1, gestionnaire = -1;
};

} // namespace essai
