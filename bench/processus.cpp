/*
 * Starts a program with chosen arguments, environment and streams, waits for it under a time limit
 * and returns what it cost and how it ended. The parent builds everything the child needs before
 * the fork; the child's standard error goes to a file in a new temporary directory and is read
 * back once the child is reaped. Those directories stay listed until the process exits, when a
 * single handler removes them.
 */
#include "bench/processus.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace banc {

std::vector<std::string> environnement(const Variables& env) {
    std::vector<std::string> r;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "CUBES_", 6) != 0) r.emplace_back(*e);
    for (const auto& [nom, v] : env) {
        // Any inherited entry of that name goes first, so the child sees one value per name. The
        // equals sign in the prefix keeps HOME from matching HOME_DIR.
        std::erase_if(r, [&](const std::string& s) { return s.rfind(nom + "=", 0) == 0; });
        r.push_back(nom + "=" + v);
    }
    return r;
}

Execution execute(const Commande& c) {
    std::vector<std::string> env = environnement(c.env), argv = c.argv;
    std::vector<char*> envp, args;
    // envp and args point into env and argv, which therefore must outlive the fork and not be
    // resized after this.
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::string erreurs = dossier_temporaire() + "/stderr";

    auto debut = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int e = open(c.entree.c_str(), O_RDONLY);
        int s = open(c.sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int r = open(erreurs.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Leaving through _exit matters: a plain exit would run nettoie in the child and remove
        // directories the parent still uses.
        if (e < 0 || s < 0 || r < 0) _exit(126);
        dup2(e, 0);
        dup2(s, 1);
        dup2(r, 2);
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    Execution x;
    // With no child started, the statut of -1 and the zero times stand as the result.
    if (pid < 0) return x;
    int statut = 0;
    rusage usage{};
    // A child that hangs is stopped, so one bad run cannot stall the whole table.
    for (;;) {
        // wait4 rather than waitpid, because it also fills in the resources used by this one
        // child.
        pid_t w = wait4(pid, &statut, WNOHANG, &usage);
        if (w == pid) break;
        double ecoule =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
        if (ecoule > c.limite_secondes) kill(pid, SIGKILL);
        usleep(2000);
    }
    x.secondes = std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
    x.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // A normal exit keeps its own code; a death by signal 11 gives 139.
    x.statut = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
    x.erreurs = lit(erreurs);
    return x;
}

bool absent_de_la_construction(const Execution& e) {
    return e.statut == 1 && e.erreurs.find("not part of this build") != std::string::npos;
}

std::string dossier_de_la_construction() {
    char chemin[4096];
    // readlink does not end the text with a null, so the length it returns bounds the string.
    ssize_t n = readlink("/proc/self/exe", chemin, sizeof chemin - 1);
    if (n <= 0) return ".";
    std::string s(chemin, std::size_t(n));
    return s.substr(0, s.rfind('/'));
}

namespace {
std::vector<std::string> dossiers;
void nettoie() {
    for (const auto& d : dossiers) std::system(("rm -rf '" + d + "'").c_str());
}
} // namespace

std::string dossier_temporaire() {
    char modele[] = "/tmp/cubes-bench-XXXXXX";
    if (!mkdtemp(modele)) return "/tmp";
    if (dossiers.empty()) std::atexit(nettoie);
    dossiers.emplace_back(modele);
    return modele;
}

std::string lit(const std::string& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

double valeur(const std::string& texte, const std::string& cle, double defaut) {
    std::istringstream in(texte);
    std::string k;
    double v;
    while (in >> k >> v)
        if (k == cle) return v;
    return defaut;
}

} // namespace banc
