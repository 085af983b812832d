// Long runs: a million unpaced frames of each program keep the memory they had after the first
// thousand, and memcheck finds nothing wrong in a full turn of each.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/lance.h"

namespace {

using essai::lance;

class Long : public testing::TestWithParam<const char*> {};

// A kilobyte figure of /proc/<pid>/status, or -1 once the process is gone.
long statut_ko(pid_t pid, const std::string& champ) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string ligne;
    while (std::getline(f, ligne))
        if (ligne.rfind(champ + ":", 0) == 0) return std::stol(ligne.substr(champ.size() + 1));
    return -1;
}

TEST_P(Long, AMillionFramesKeepTheMemoryOfTheFirstThousand) {
    // Run directly, to watch the process's anonymous memory (heap and stack; the pages of
    // mapped files come and go with the page cache) while it runs.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int n = open("/dev/null", O_RDWR);
        dup2(n, 0);
        dup2(n, 1);
        clearenv();
        setenv("CUBES_DISPLAY", "none", 1);
        setenv("CUBES_REFRESH", "0", 1);
        setenv("CUBES_FRAMES", "1000000", 1);
        std::string chemin = essai::chemin_programme(GetParam());
        execl(chemin.c_str(), chemin.c_str(), nullptr);
        _exit(127);
    }
    // The first sample comes well after the first thousand frames, which take milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    long debut = statut_ko(pid, "RssAnon"), pic = debut, dernier = debut;
    int echantillons = 0, statut = 0;
    auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (waitpid(pid, &statut, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limite) {
            kill(pid, SIGKILL);
            waitpid(pid, &statut, 0);
            FAIL() << "still running after 300 s";
        }
        long v = statut_ko(pid, "RssAnon");
        if (v >= 0) {
            pic = std::max(pic, v);
            dernier = v;
            ++echantillons;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << statut;
    ASSERT_GT(debut, 0);
    EXPECT_GT(echantillons, 5) << "the run was too short to watch";
    // Eight bytes a frame would come to eight megabytes; a few pages are the allocator's noise.
    EXPECT_LE(pic, debut + 64) << "anonymous memory " << debut << " KB at the start, peak " << pic
                               << " KB, last " << dernier << " KB";
}

TEST_P(Long, MemcheckFindsNothingInAFullTurn) {
    const char* valgrind = "/usr/bin/valgrind";
    if (access(valgrind, X_OK) != 0) GTEST_SKIP() << "valgrind is not installed";
    std::string dossier = essai::dossier_temporaire(std::string("memcheck_") + GetParam());
    auto l = essai::lancement(valgrind, {{"CUBES_DISPLAY", "none"},
                                         {"CUBES_REFRESH", "0"},
                                         {"CUBES_FRAMES", "360"},
                                         {"CUBES_RECORD", dossier + "/tour.raw"}});
    l.arguments = {"--quiet",
                   "--error-exitcode=99",
                   "--leak-check=full",
                   "--show-leak-kinds=definite,indirect,possible",
                   "--errors-for-leak-kinds=definite,indirect,possible",
                   essai::chemin_programme(GetParam())};
    l.limite_secondes = 300;
    auto r = lance(l);
    EXPECT_EQ(r.statut, 0) << r.erreurs;
    EXPECT_EQ(r.erreurs, "");
    EXPECT_EQ(essai::lit_fichier(dossier + "/tour.raw").size(), 360u * 64000);
}

INSTANTIATE_TEST_SUITE_P(Trois, Long, testing::Values("wirecube", "facecube", "cullcube"));

} // namespace
