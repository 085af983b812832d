// The settings parser on many pseudo-random values from a fixed seed: arbitrary bytes, near
// misses of good values, and good values. It either accepts a value that reads as the setting
// documents, or refuses with one printable line that names the setting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "platform/reglages.h"
#include "tests/support/oracle.h"

namespace {

using essai::noms_reglages;
auto& valeurs = essai::valeurs_reglages;
constexpr auto lire = essai::lire_reglage;

struct Tirage {
    std::mt19937 gen;
    explicit Tirage(unsigned graine) : gen(graine) {}
    std::string octets(int max) {
        std::string s(gen() % (max + 1), ' ');
        for (auto& c : s) c = char(1 + gen() % 255); // environment values hold no NUL
        return s;
    }
    // Values around the ones a setting takes: good ones, with junk before or after, signs,
    // spaces, huge numbers, non-UTF-8 bytes, or plain noise.
    std::string valeur() {
        static const char* const bons[] = {"auto",
                                           "window",
                                           "terminal",
                                           "none",
                                           "0",
                                           "1",
                                           "360",
                                           "70.086",
                                           "1000",
                                           "1",
                                           "0.5",
                                           "4:3",
                                           "1:1",
                                           "a.raw",
                                           "b.gif",
                                           "c.png",
                                           "f%04d.png",
                                           "18446744073709551615",
                                           "18446744073709551616",
                                           "99999999999999999999999",
                                           "1e3",
                                           "-1",
                                           "+5",
                                           " 5",
                                           "5 ",
                                           "0x10",
                                           "1.",
                                           ".5",
                                           "1000.0001",
                                           "999.9999",
                                           "\xff\xfe",
                                           "caf\xc3\xa9",
                                           "\xc3",
                                           "%d%d.png",
                                           "%100d.png",
                                           "%s.png",
                                           ".png",
                                           "/",
                                           "nan",
                                           "inf",
                                           ""};
        std::string v = bons[gen() % std::size(bons)];
        switch (gen() % 6) {
        case 0:
            return v;
        case 1:
            return v + octets(3);
        case 2:
            return octets(3) + v;
        case 3:
            return octets(12);
        case 4:
            return std::string(gen() % 30 + 1, char('0' + gen() % 10)) + (gen() % 2 ? "" : v);
        default: {
            if (!v.empty()) v[gen() % v.size()] = char(1 + gen() % 255);
            return v;
        }
        }
    }
};

bool ligne_montrable(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c >= 0x7f) return false;
    return !s.empty();
}

TEST(ReglagesAleatoires, TakeExactlyTheDocumentedValuesAndRefuseTheRestOnOneLine) {
    Tirage t(2026);
    int acceptes = 0, refuses = 0;
    for (int n = 0; n < 50000; n++) {
        valeurs.clear();
        // One setting under test, the others unset or good, so the refusal is its own.
        std::string nom = noms_reglages[t.gen() % std::size(noms_reglages)];
        std::string v = t.valeur();
        valeurs[nom] = v;
        pc::Reglages r;
        std::string erreur;
        bool ok = pc::lit_reglages(lire, r, erreur);
        ASSERT_EQ(ok, essai::reglage_acceptable(nom, v)) << nom << "='" << v << "'";
        if (ok) {
            ++acceptes;
            if (nom == "CUBES_FRAMES") {
                ASSERT_TRUE(r.frames_fixees);
                ASSERT_EQ(r.frames, std::strtoull(v.c_str(), nullptr, 10)) << v;
            } else if (nom == "CUBES_REFRESH") {
                ASSERT_NEAR(r.rafraichissement, std::strtod(v.c_str(), nullptr), 1e-9) << v;
            } else if (nom == "CUBES_RECORD") {
                ASSERT_EQ(r.enregistrement, v);
            }
        } else {
            ++refuses;
            ASSERT_TRUE(ligne_montrable(erreur)) << erreur;
            ASSERT_EQ(erreur.rfind(nom + "=", 0), 0u) << erreur;
            ASSERT_LT(erreur.size(), 400u);
        }
    }
    EXPECT_GT(acceptes, 1500);
    EXPECT_GT(refuses, 2500);
}

TEST(ReglagesAleatoires, SeveralBadSettingsAreReportedOneAtATime) {
    Tirage t(5);
    for (int n = 0; n < 10000; n++) {
        valeurs.clear();
        for (const char* nom : noms_reglages)
            if (t.gen() % 2) valeurs[nom] = t.valeur();
        pc::Reglages r;
        std::string erreur;
        bool ok = pc::lit_reglages(lire, r, erreur);
        bool tous_bons = true;
        for (const auto& [nom, v] : valeurs)
            tous_bons = tous_bons && essai::reglage_acceptable(nom, v);
        ASSERT_EQ(ok, tous_bons);
        if (!ok) {
            ASSERT_TRUE(ligne_montrable(erreur)) << erreur;
            auto egal = erreur.find('=');
            ASSERT_NE(egal, std::string::npos);
            std::string nom = erreur.substr(0, egal);
            ASSERT_TRUE(valeurs.count(nom)) << erreur;
            ASSERT_FALSE(essai::reglage_acceptable(nom, valeurs[nom])) << erreur;
        }
    }
}

} // namespace
