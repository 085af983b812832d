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

struct Draw {
    std::mt19937 gen;
    explicit Draw(unsigned seed) : gen(seed) {}
    float real_value() {
        static const float specials[] = {NAN,     -NAN,     INFINITY, -INFINITY, 0.0f,
                                         -0.0f,   1e-45f,   -1e-45f,  3.4e38f,   -3.4e38f,
                                         32767.f, -32768.f, 1e10f,    -1e10f,    200.0f};
        switch (gen() % 5) {
        case 0:
            return specials[gen() % std::size(specials)];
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

bool same_vertex(const _sommet& a, const _sommet& b) {
    return support::same_float(a.monde.x, b.monde.x) && support::same_float(a.monde.y, b.monde.y) &&
           support::same_float(a.monde.z, b.monde.z) && a.ecran.x == b.ecran.x &&
           a.ecran.y == b.ecran.y;
}

TEST(RandomProjection, AnyWorldPointGivesTheDefinedScreenPosition) {
    Draw t(1234);
    int in_range = 0;
    for (int n = 0; n < 100000; n++) {
        _sommet s{};
        s.monde = {t.real_value(), t.real_value(), t.real_value()};
        _sommet expected = s;
        cubes::projection(&s);
        support::projection_as_written(expected);
        ASSERT_TRUE(same_vertex(s, expected))
            << s.monde.x << "," << s.monde.y << "," << s.monde.z << " gave " << s.ecran.x << ","
            << s.ecran.y << " not " << expected.ecran.x << "," << expected.ecran.y;
        double k = 200.0 / double(expected.monde.z);
        double ex = double(expected.monde.x) * k + 160.0;
        if (ex > -32768.0 && ex < 32768.0) {
            // Inside the range the conversion is the truncation as written, nothing else.
            ASSERT_EQ(s.ecran.x, std::int16_t(std::trunc(ex)));
            ++in_range;
        }
    }
    EXPECT_GT(in_range, 30000);
}

TEST(RandomTransformation, AnyMatrixAndModelMatchTheSumsAsWritten) {
    Draw t(4321);
    // The object sits between two guard zones, so a write past its vertex array shows.
    struct Guard {
        unsigned char before[256];
        cubes::plein::_objet objet;
        unsigned char after[256];
    };
    static Guard g, reference;
    for (int n = 0; n < 20000; n++) {
        std::memset(&g, 0x5A, sizeof g);
        int choice = int(t.gen() % 8);
        g.objet.nbsommet = std::int16_t(choice == 0   ? std::int16_t(t.gen())
                                        : choice == 1 ? std::int16_t(100 + t.gen() % 50)
                                                      : std::int16_t(t.gen() % 101));
        for (auto& s : g.objet.sommet) s.local = {t.real_value(), t.real_value(), t.real_value()};
        cubes::_mat4x4 m;
        for (auto& row : m)
            for (auto& e : row) e = t.real_value();
        std::memcpy(&reference, &g, sizeof g);
        cubes::transformation(&g.objet, m);
        int count = std::clamp<int>(g.objet.nbsommet, 0, cubes::capacite_objet);
        for (int v = 0; v < count; v++) {
            _sommet expected = reference.objet.sommet[v];
            expected.monde = support::world_as_written(expected.local, m);
            support::projection_as_written(expected);
            ASSERT_TRUE(same_vertex(g.objet.sommet[v], expected)) << "vertex " << v;
        }
        // Beyond the count, and around the record, nothing moved.
        for (int v = count; v < cubes::capacite_objet; v++)
            ASSERT_EQ(std::memcmp(&g.objet.sommet[v], &reference.objet.sommet[v], sizeof(_sommet)),
                      0);
        ASSERT_EQ(std::memcmp(g.before, reference.before, sizeof g.before), 0);
        ASSERT_EQ(std::memcmp(g.after, reference.after, sizeof g.after), 0);
        ASSERT_EQ(std::memcmp(g.objet.poly, reference.objet.poly, sizeof g.objet.poly), 0);
    }
}

TEST(RandomRotation, AnyAngleActsAsItsWholeTurnRemainder) {
    cubes::precalc();
    std::mt19937 gen(99);
    for (int n = 0; n < 100000; n++) {
        std::int16_t a[3];
        for (auto& v : a) v = std::int16_t(gen());
        cubes::_mat4x4 m, r;
        cubes::ident_matrice(m);
        cubes::ident_matrice(r);
        cubes::rotation(m, a[0], a[1], a[2]);
        auto rest = [](int v) { return std::int16_t(((v % 360) + 360) % 360); };
        cubes::rotation(r, rest(a[0]), rest(a[1]), rest(a[2]));
        ASSERT_EQ(std::memcmp(m, r, sizeof m), 0) << a[0] << " " << a[1] << " " << a[2];
    }
}

} // namespace
