// The stand-in's settings: what each accepts, and the one line a bad value gives.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/reglages.h"

namespace {

std::map<std::string, std::string> env;

const char* lire(const char* nom) {
    auto it = env.find(nom);
    return it == env.end() ? nullptr : it->second.c_str();
}

TEST(Reglages, DefaultsWhenNothingIsSet) {
    env.clear();
    pc::Reglages r;
    std::string erreur;
    ASSERT_TRUE(pc::lit_reglages(lire, r, erreur));
    EXPECT_EQ(r.affichage, pc::ModeAffichage::automatique);
    EXPECT_FALSE(r.frames_fixees);
    EXPECT_DOUBLE_EQ(r.rafraichissement, 70.086);
    EXPECT_TRUE(r.enregistrement.empty());
    EXPECT_EQ(r.aspect, pc::Aspect::crt_4_3);
    EXPECT_FALSE(r.plein_ecran);
}

TEST(Reglages, ReadsEveryGoodValue) {
    env = {{"CUBES_DISPLAY", "terminal"}, {"CUBES_FRAMES", "18446744073709551615"},
           {"CUBES_REFRESH", "59.94"},    {"CUBES_RECORD", "out/frame%04d.png"},
           {"CUBES_ASPECT", "1:1"},       {"CUBES_FULLSCREEN", "1"}};
    pc::Reglages r;
    std::string erreur;
    ASSERT_TRUE(pc::lit_reglages(lire, r, erreur)) << erreur;
    EXPECT_EQ(r.affichage, pc::ModeAffichage::terminal);
    EXPECT_TRUE(r.frames_fixees);
    EXPECT_EQ(r.frames, UINT64_MAX);
    EXPECT_DOUBLE_EQ(r.rafraichissement, 59.94);
    EXPECT_EQ(r.enregistrement, "out/frame%04d.png");
    EXPECT_EQ(r.aspect, pc::Aspect::carre_1_1);
    EXPECT_TRUE(r.plein_ecran);

    env = {{"CUBES_FRAMES", "0"}, {"CUBES_REFRESH", "0"}, {"CUBES_RECORD", "a%b.gif"}};
    ASSERT_TRUE(pc::lit_reglages(lire, r, erreur)) << erreur;
    EXPECT_EQ(r.frames, 0u);
    EXPECT_EQ(r.rafraichissement, 0.0);
}

struct Mauvais {
    const char* nom;
    const char* valeur;
};

class ReglageRefuse : public testing::TestWithParam<Mauvais> {};

TEST_P(ReglageRefuse, NamesTheSettingOnOneLine) {
    env = {{GetParam().nom, GetParam().valeur}};
    pc::Reglages r;
    std::string erreur;
    EXPECT_FALSE(pc::lit_reglages(lire, r, erreur));
    EXPECT_EQ(erreur.rfind(GetParam().nom, 0), 0u) << erreur;
    EXPECT_EQ(erreur.find('\n'), std::string::npos);
    EXPECT_NE(erreur.find("takes"), std::string::npos) << "says what it accepts: " << erreur;
}

INSTANTIATE_TEST_SUITE_P(
    Cas, ReglageRefuse,
    testing::Values(Mauvais{"CUBES_DISPLAY", ""}, Mauvais{"CUBES_DISPLAY", "Window"},
                    Mauvais{"CUBES_FRAMES", "abc"}, Mauvais{"CUBES_FRAMES", "-1"},
                    Mauvais{"CUBES_FRAMES", "12 "}, Mauvais{"CUBES_FRAMES", "+5"},
                    Mauvais{"CUBES_FRAMES", "18446744073709551616"},
                    Mauvais{"CUBES_REFRESH", "0.5"}, Mauvais{"CUBES_REFRESH", "1e3"},
                    Mauvais{"CUBES_REFRESH", "70."}, Mauvais{"CUBES_REFRESH", "1000.5"},
                    Mauvais{"CUBES_REFRESH", "nan"}, Mauvais{"CUBES_RECORD", ""},
                    Mauvais{"CUBES_RECORD", "film.mp4"}, Mauvais{"CUBES_RECORD", ".png"},
                    Mauvais{"CUBES_RECORD", "f%d%d.png"}, Mauvais{"CUBES_RECORD", "f%s.png"},
                    Mauvais{"CUBES_RECORD", "100%.png"}, Mauvais{"CUBES_ASPECT", "16:9"},
                    Mauvais{"CUBES_FULLSCREEN", "yes"}, Mauvais{"CUBES_FULLSCREEN", "\xff"}));

TEST(Reglages, ShowsAnUnprintableValueEscaped) {
    env = {{"CUBES_ASPECT", "4:3\x1b[2J\xc3"}};
    pc::Reglages r;
    std::string erreur;
    EXPECT_FALSE(pc::lit_reglages(lire, r, erreur));
    EXPECT_NE(erreur.find("4:3\\x1b[2J\\xc3"), std::string::npos) << erreur;
}

} // namespace
