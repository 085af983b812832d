// transformation and projection on many pseudo-random matrices and points from a fixed seed,
// NaN, infinities and huge values included: the world positions exactly as written, screen
// positions truncated inside the 16-bit range and saturated beyond it, a NaN at 0, and nothing
// touched outside the vertices the count names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <random>

#include "geometry/matrice.h"
#include "geometry/objet.h"
#include "geometry/transformation.h"
#include "tests/support/oracle.h"

namespace {

using cubes::_sommet;

struct Tirage {
    std::mt19937 gen;
    explicit Tirage(unsigned graine) : gen(graine) {}
    float reel() {
        static const float speciaux[] = {NAN,     -NAN,     INFINITY, -INFINITY, 0.0f,
                                         -0.0f,   1e-45f,   -1e-45f,  3.4e38f,   -3.4e38f,
                                         32767.f, -32768.f, 1e10f,    -1e10f,    200.0f};
        switch (gen() % 5) {
        case 0:
            return speciaux[gen() % std::size(speciaux)];
        case 1:
            return std::uniform_real_distribution<float>(-2.f, 2.f)(gen);
        case 2:
            return std::uniform_real_distribution<float>(-200.f, 200.f)(gen);
        case 3:
            return std::uniform_real_distribution<float>(-1e7f, 1e7f)(gen);
        default: {
            std::uint32_t bits = std::uint32_t(gen());
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        }
    }
};

bool meme_sommet(const _sommet& a, const _sommet& b) {
    return essai::meme_float(a.monde.x, b.monde.x) && essai::meme_float(a.monde.y, b.monde.y) &&
           essai::meme_float(a.monde.z, b.monde.z) && a.ecran.x == b.ecran.x &&
           a.ecran.y == b.ecran.y;
}

TEST(ProjectionAleatoire, AnyWorldPointGivesTheDefinedScreenPosition) {
    Tirage t(1234);
    int dans_plage = 0;
    for (int n = 0; n < 100000; n++) {
        _sommet s{};
        s.monde = {t.reel(), t.reel(), t.reel()};
        _sommet attendu = s;
        cubes::projection(&s);
        essai::projection_telle_quelle(attendu);
        ASSERT_TRUE(meme_sommet(s, attendu))
            << s.monde.x << "," << s.monde.y << "," << s.monde.z << " gave " << s.ecran.x << ","
            << s.ecran.y << " not " << attendu.ecran.x << "," << attendu.ecran.y;
        double k = 200.0 / double(attendu.monde.z);
        double ex = double(attendu.monde.x) * k + 160.0;
        if (ex > -32768.0 && ex < 32768.0) {
            // Inside the range the conversion is the truncation as written, nothing else.
            ASSERT_EQ(s.ecran.x, std::int16_t(std::trunc(ex)));
            ++dans_plage;
        }
    }
    EXPECT_GT(dans_plage, 30000);
}

TEST(TransformationAleatoire, AnyMatrixAndModelMatchTheSumsAsWritten) {
    Tirage t(4321);
    // The object sits between two guard zones, so a write past its vertex array shows.
    struct Garde {
        unsigned char avant[256];
        cubes::plein::_objet objet;
        unsigned char apres[256];
    };
    static Garde g, reference;
    for (int n = 0; n < 20000; n++) {
        std::memset(&g, 0x5A, sizeof g);
        int choix = int(t.gen() % 8);
        g.objet.nbsommet = std::int16_t(choix == 0   ? std::int16_t(t.gen())
                                        : choix == 1 ? std::int16_t(100 + t.gen() % 50)
                                                     : std::int16_t(t.gen() % 101));
        for (auto& s : g.objet.sommet) s.local = {t.reel(), t.reel(), t.reel()};
        cubes::_mat4x4 m;
        for (auto& ligne : m)
            for (auto& e : ligne) e = t.reel();
        std::memcpy(&reference, &g, sizeof g);
        cubes::transformation(&g.objet, m);
        int compte = std::clamp<int>(g.objet.nbsommet, 0, cubes::capacite_objet);
        for (int v = 0; v < compte; v++) {
            _sommet attendu = reference.objet.sommet[v];
            attendu.monde = essai::monde_tel_quel(attendu.local, m);
            essai::projection_telle_quelle(attendu);
            ASSERT_TRUE(meme_sommet(g.objet.sommet[v], attendu)) << "vertex " << v;
        }
        // Beyond the count, and around the record, nothing moved.
        for (int v = compte; v < cubes::capacite_objet; v++)
            ASSERT_EQ(std::memcmp(&g.objet.sommet[v], &reference.objet.sommet[v], sizeof(_sommet)),
                      0);
        ASSERT_EQ(std::memcmp(g.avant, reference.avant, sizeof g.avant), 0);
        ASSERT_EQ(std::memcmp(g.apres, reference.apres, sizeof g.apres), 0);
        ASSERT_EQ(std::memcmp(g.objet.poly, reference.objet.poly, sizeof g.objet.poly), 0);
    }
}

TEST(RotationAleatoire, AnyAngleActsAsItsWholeTurnRemainder) {
    cubes::precalc();
    std::mt19937 gen(99);
    for (int n = 0; n < 100000; n++) {
        std::int16_t a[3];
        for (auto& v : a) v = std::int16_t(gen());
        cubes::_mat4x4 m, r;
        cubes::ident_matrice(m);
        cubes::ident_matrice(r);
        cubes::rotation(m, a[0], a[1], a[2]);
        auto reste = [](int v) { return std::int16_t(((v % 360) + 360) % 360); };
        cubes::rotation(r, reste(a[0]), reste(a[1]), reste(a[2]));
        ASSERT_EQ(std::memcmp(m, r, sizeof m), 0) << a[0] << " " << a[1] << " " << a[2];
    }
}

} // namespace
