// The window's first size and the picture's place in a window of any shape.
#include <gtest/gtest.h>

#include "platform/window/cadre.h"

namespace {

using pc::Aspect;

struct CasTaille {
    Aspect aspect;
    int bureau_l, bureau_h;
    int l, h;
};

class TailleInitiale : public testing::TestWithParam<CasTaille> {};

TEST_P(TailleInitiale, IsTheLargestWholeMultipleWithinFourFifthsOfTheDesktop) {
    const auto& c = GetParam();
    pc::Cadre t = pc::taille_initiale(c.aspect, c.bureau_l, c.bureau_h);
    EXPECT_EQ(t.largeur, c.l);
    EXPECT_EQ(t.hauteur, c.h);
}

INSTANTIATE_TEST_SUITE_P(
    Bureaux, TailleInitiale,
    testing::Values(
        // 1536x864 usable: the height limits 4:3 to three times, square pixels reach four.
        CasTaille{Aspect::crt_4_3, 1920, 1080, 960, 720},
        CasTaille{Aspect::carre_1_1, 1920, 1080, 1280, 800},
        // 1024x819: the width allows three, the height three (720 <= 819 < 960).
        CasTaille{Aspect::crt_4_3, 1280, 1024, 960, 720},
        // Exactly on the limit: 80 % of 2000x1500 is 1600x1200, five times 320x240.
        CasTaille{Aspect::crt_4_3, 2000, 1500, 1600, 1200},
        // One pixel short of it falls back to four.
        CasTaille{Aspect::crt_4_3, 1999, 1500, 1280, 960},
        // A HiDPI desktop of 3840x2160.
        CasTaille{Aspect::crt_4_3, 3840, 2160, 2240, 1680},
        // Too small for even one: scale one all the same.
        CasTaille{Aspect::crt_4_3, 320, 200, 320, 240},
        CasTaille{Aspect::carre_1_1, 0, 0, 320, 200}));

struct CasCadre {
    Aspect aspect;
    int l, h;
    pc::Cadre attendu;
};

class CadreImage : public testing::TestWithParam<CasCadre> {};

TEST_P(CadreImage, KeepsTheShapeCentredWithBars) {
    const auto& c = GetParam();
    pc::Cadre r = pc::cadre_image(c.aspect, c.l, c.h);
    EXPECT_EQ(r.x, c.attendu.x);
    EXPECT_EQ(r.y, c.attendu.y);
    EXPECT_EQ(r.largeur, c.attendu.largeur);
    EXPECT_EQ(r.hauteur, c.attendu.hauteur);
}

INSTANTIATE_TEST_SUITE_P(
    Fenetres, CadreImage,
    testing::Values(
        CasCadre{Aspect::crt_4_3, 960, 720, {0, 0, 960, 720}},
        // Wider than 4:3: bars left and right.
        CasCadre{Aspect::crt_4_3, 1000, 600, {100, 0, 800, 600}},
        // Taller: bars above and below.
        CasCadre{Aspect::crt_4_3, 800, 800, {0, 100, 800, 600}},
        // Square pixels are 8:5.
        CasCadre{Aspect::carre_1_1, 1000, 600, {20, 0, 960, 600}},
        CasCadre{Aspect::carre_1_1, 960, 720, {0, 60, 960, 600}},
        // Sizes that do not divide: the picture rounds down, the odd pixel goes to the far bar.
        CasCadre{Aspect::crt_4_3, 801, 601, {0, 0, 801, 600}},
        CasCadre{Aspect::crt_4_3, 1001, 599, {101, 0, 798, 599}},
        // A window shrunk to nothing draws nothing rather than something negative.
        CasCadre{Aspect::crt_4_3, 0, 0, {0, 0, 0, 0}},
        CasCadre{Aspect::crt_4_3, 500, 0, {250, 0, 0, 0}}));

} // namespace
