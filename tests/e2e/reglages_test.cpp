// Every setting given values it does not take: empty, negative, huge, not a number, a good
// value with junk after it, bytes that are not UTF-8. The program stops before anything opens,
// with status 2 and one printable line naming the setting and what it takes.
#include <gtest/gtest.h>

#include "tests/support/lance.h"

namespace {

struct Reglage {
    const char* nom;
    const char* bon; // a value it takes, for the junk to follow
};

const Reglage reglages[] = {
    {"CUBES_DISPLAY", "none"}, {"CUBES_FRAMES", "10"},  {"CUBES_REFRESH", "70.086"},
    {"CUBES_RECORD", "x.raw"}, {"CUBES_ASPECT", "4:3"}, {"CUBES_FULLSCREEN", "1"},
};

std::vector<std::string> mauvaises_valeurs(const std::string& nom, const std::string& bon) {
    std::vector<std::string> v = {"",
                                  "-1",
                                  "99999999999999999999999999999",
                                  std::string(5000, '7'),
                                  "abc",
                                  bon + "x",
                                  bon + " ",
                                  bon + "\n",
                                  "\xff\xfe",
                                  bon + "\xc3",
                                  "\xc3\xa9t\xc3\xa9"};
    // A sign or a space before a good value is junk, except in a path, where it names a file.
    if (nom != "CUBES_RECORD") v.insert(v.end(), {"-" + bon, "+" + bon, " " + bon});
    return v;
}

bool imprimable(const std::string& s) {
    for (unsigned char c : s)
        if ((c < 0x20 || c >= 0x7f) && c != '\n') return false;
    return true;
}

class MauvaisReglage : public testing::TestWithParam<const char*> {};

TEST_P(MauvaisReglage, StopsWithStatusTwoAndOneLineBeforeAnythingOpens) {
    std::string programme = GetParam();
    std::string dossier = essai::dossier_temporaire("reglages_" + programme);
    for (const auto& r : reglages) {
        for (const auto& v : mauvaises_valeurs(r.nom, r.bon)) {
            // Everything else good, with a display and a recording that would open.
            std::vector<std::pair<std::string, std::string>> env = {
                {"CUBES_DISPLAY", "none"},
                {"CUBES_REFRESH", "0"},
                {"CUBES_FRAMES", "5"},
                {"CUBES_RECORD", dossier + "/tour.raw"}};
            for (auto& e : env)
                if (e.first == r.nom) e.second = v;
            if (std::string(r.nom) == "CUBES_ASPECT" || std::string(r.nom) == "CUBES_FULLSCREEN")
                env.emplace_back(r.nom, v);
            auto l = essai::lancement(programme, env);
            l.limite_secondes = 10;
            auto res = essai::lance(l);
            std::string cas = std::string(r.nom) + "='" + v.substr(0, 40) + "'";
            EXPECT_EQ(res.statut, 2) << cas << "\n" << res.erreurs;
            std::string debut = programme + ": " + r.nom + "='";
            EXPECT_EQ(res.erreurs.rfind(debut, 0), 0u) << cas << "\n" << res.erreurs;
            EXPECT_EQ(res.erreurs.find('\n'), res.erreurs.size() - 1) << cas;
            EXPECT_NE(res.erreurs.find("it takes"), std::string::npos) << res.erreurs;
            EXPECT_TRUE(imprimable(res.erreurs)) << cas;
            EXPECT_EQ(res.sortie, "") << cas;
            EXPECT_TRUE(essai::fichiers(dossier).empty()) << cas << ": a recording was started";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Trois, MauvaisReglage,
                         testing::Values("wirecube", "facecube", "cullcube"));

} // namespace
