// Long runs: a million unpaced frames of each program keep the memory of a short run, and
// memcheck finds nothing wrong in a full turn of each.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/support/lance.h"

namespace {

using essai::lance;

class Long : public testing::TestWithParam<const char*> {};

essai::Resultat tourne(const char* programme, const char* images) {
    auto l = essai::lancement(
        programme, {{"CUBES_DISPLAY", "none"}, {"CUBES_REFRESH", "0"}, {"CUBES_FRAMES", images}});
    l.limite_secondes = 300;
    return lance(l);
}

TEST_P(Long, AMillionFramesTakeNoMoreMemoryThanAThousand) {
    auto court = tourne(GetParam(), "1000");
    ASSERT_EQ(court.statut, 0) << court.erreurs;
    auto long_ = tourne(GetParam(), "1000000");
    ASSERT_EQ(long_.statut, 0) << long_.erreurs;
    // Growth of a single byte a frame would show as a megabyte; page-level noise stays far below.
    EXPECT_LE(long_.rss_max_ko, court.rss_max_ko + 128)
        << "peak " << court.rss_max_ko << " KB after 1000 frames, " << long_.rss_max_ko
        << " KB after 1000000";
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
