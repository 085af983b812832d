#include "tests/support/lance.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

extern char** environ;

namespace essai {

std::string chemin_programme(const std::string& nom) {
    if (nom.find('/') != std::string::npos) return nom;
    return std::string(CUBES_BUILD_DIR) + "/" + nom;
}

std::vector<std::uint8_t> lit_fichier(const std::string& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::vector<std::string> fichiers(const std::string& dossier) {
    std::vector<std::string> noms;
    for (const auto& f : std::filesystem::directory_iterator(dossier))
        noms.push_back(f.path().filename());
    std::sort(noms.begin(), noms.end());
    return noms;
}

std::string dossier_temporaire(const std::string& nom) {
    // Tests run in parallel, one process each: the test's own name keeps their files apart.
    std::string test = "hors_test";
    if (auto* info = testing::UnitTest::GetInstance()->current_test_info())
        test = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : test)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
    std::string d = std::string(CUBES_BUILD_DIR) + "/essais/" + test + "/" + nom;
    std::string commande = "rm -rf '" + d + "' && mkdir -p '" + d + "'";
    if (std::system(commande.c_str()) != 0) throw std::runtime_error("cannot make " + d);
    return d;
}

namespace {

std::vector<std::string> environnement(const Lancement& l) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("CUBES_", 0) == 0 || v.rfind("DISPLAY=", 0) == 0 ||
            v.rfind("WAYLAND_DISPLAY=", 0) == 0)
            continue;
        env.push_back(v);
    }
    // A later entry for the same name replaces an earlier one.
    for (const auto& [nom, valeur] : l.env) {
        std::erase_if(env, [&](const std::string& v) { return v.rfind(nom + "=", 0) == 0; });
        env.push_back(nom + "=" + valeur);
    }
    return env;
}

} // namespace

Resultat lance(const Lancement& l) {
    std::string chemin = chemin_programme(l.programme);
    std::vector<std::string> env = environnement(l);
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = l.arguments;
    std::vector<char*> argv{chemin.data()};
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);

    int sortie[2], erreurs[2], entree[2];
    if (pipe2(sortie, O_CLOEXEC) || pipe2(erreurs, O_CLOEXEC) || pipe2(entree, O_CLOEXEC))
        throw std::runtime_error("pipe");
    if (!l.sans_entree) {
        // Small inputs fit the pipe, so they are waiting before the program starts.
        if (write(entree[1], l.entree.data(), l.entree.size()) != ssize_t(l.entree.size()))
            throw std::runtime_error("write to the input pipe");
    }
    auto debut = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        if (l.sans_entree) {
            int n = open("/dev/null", O_RDONLY);
            dup2(n, 0);
        } else {
            dup2(entree[0], 0);
        }
        if (l.sortie == Lancement::Sortie::tube) {
            dup2(sortie[1], 1);
        } else if (l.sortie == Lancement::Sortie::fermee) {
            close(1);
        } else {
            int n = open("/dev/null", O_RDONLY);
            dup2(n, 1);
        }
        dup2(erreurs[1], 2);
        execve(chemin.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(sortie[1]);
    close(erreurs[1]);
    close(entree[0]);
    close(entree[1]);

    Resultat r;
    pollfd fds[2] = {{sortie[0], POLLIN, 0}, {erreurs[0], POLLIN, 0}};
    int ouverts = 2;
    bool signale = false;
    std::vector<bool> envoyes(l.autres_signaux.size(), false);
    while (ouverts > 0) {
        double ecoule =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
        if (ecoule > l.limite_secondes) {
            kill(pid, SIGKILL);
            break;
        }
        int attente = 50;
        if (l.signal_apres_ms >= 0 && !signale) {
            double reste = l.signal_apres_ms / 1000.0 - ecoule;
            if (reste <= 0) {
                kill(pid, l.signal);
                signale = true;
            } else {
                attente = std::min(attente, int(reste * 1000) + 1);
            }
        }
        for (std::size_t i = 0; i < l.autres_signaux.size(); i++) {
            if (envoyes[i]) continue;
            double reste = l.autres_signaux[i].first / 1000.0 - ecoule;
            if (reste <= 0) {
                kill(pid, l.autres_signaux[i].second);
                envoyes[i] = true;
            } else {
                attente = std::min(attente, int(reste * 1000) + 1);
            }
        }
        if (poll(fds, 2, attente) < 0 && errno != EINTR) break;
        for (auto& f : fds) {
            if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char tampon[65536];
            ssize_t n = read(f.fd, tampon, sizeof tampon);
            if (n <= 0) {
                close(f.fd);
                f.fd = -1;
                --ouverts;
            } else {
                (f.fd == sortie[0] ? r.sortie : r.erreurs).append(tampon, std::size_t(n));
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int statut = 0;
    rusage usage{};
    wait4(pid, &statut, 0, &usage);
    r.secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    r.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.rss_max_ko = usage.ru_maxrss;
    r.statut = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
    return r;
}

} // namespace essai
