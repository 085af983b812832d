// The three programs run headless and record what they present.
#include <gtest/gtest.h>

#include "tests/support/lance.h"
#include "tests/support/rendu.h"

namespace {

using essai::lance;

class Programme : public testing::TestWithParam<const char*> {};

TEST_P(Programme, RecordsEveryPresentedFrameAtItsAngle) {
    std::string dossier = essai::dossier_temporaire(std::string("tour_") + GetParam());
    std::string raw = dossier + "/tour.raw";
    auto r = lance(essai::lancement(GetParam(), {{"CUBES_DISPLAY", "none"},
                                                 {"CUBES_REFRESH", "0"},
                                                 {"CUBES_FRAMES", "362"},
                                                 {"CUBES_RECORD", raw}}));
    ASSERT_EQ(r.statut, 0) << r.erreurs;
    auto octets = essai::lit_fichier(raw);
    ASSERT_EQ(octets.size(), 362u * 64000u);
    for (int k : {0, 1, 30, 359, 360, 361}) {
        auto attendue = essai::image_attendue(GetParam(), k % 360);
        EXPECT_TRUE(std::equal(attendue.begin(), attendue.end(), octets.begin() + k * 64000))
            << "frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Trois, Programme, testing::Values("wirecube", "facecube", "cullcube"));

} // namespace
