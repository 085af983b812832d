// Vertices through the object matrix to world space, and their projection onto the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "geometry/matrice.h"
#include "geometry/transformation.h"
#include "programs/matrice_objet.h"

namespace {

using cubes::_3D;
using cubes::_mat4x4;
using cubes::_sommet;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

void frame_zero_matrix(_mat4x4 m) {
    cubes::precalc();
    cubes::matrice_objet(m, 0);
}

struct VertexCase {
    _3D local, world;
    int x, y;
};

TEST(Transformation, FrameZeroPutsTheCornersWhereTheyBelong) {
    const VertexCase cases[] = {
        {{1, 1, 1}, {20, 20, -80}, 110, 50},
        {{-1, -1, 1}, {-20, -20, -80}, 210, 150},
        {{-1, -1, -1}, {-20, -20, -120}, 193, 133},
        // 126.67 and 66.67: truncated, not rounded.
        {{1, 1, -1}, {20, 20, -120}, 126, 66},
    };
    _mat4x4 m;
    frame_zero_matrix(m);
    auto plein = std::make_unique<cubes::plein::_objet>();
    auto fil = std::make_unique<cubes::fil::_objet>();
    plein->nbsommet = fil->nbsommet = 4;
    for (int i = 0; i < 4; i++) plein->sommet[i].local = fil->sommet[i].local = cases[i].local;
    cubes::transformation(plein.get(), m);
    cubes::transformation(fil.get(), m);
    for (int i = 0; i < 4; i++)
        for (const _sommet* s : {&plein->sommet[i], &fil->sommet[i]}) {
            EXPECT_EQ(s->monde.x, cases[i].world.x) << i;
            EXPECT_EQ(s->monde.y, cases[i].world.y) << i;
            EXPECT_EQ(s->monde.z, cases[i].world.z) << i;
            EXPECT_EQ(s->ecran.x, cases[i].x) << i;
            EXPECT_EQ(s->ecran.y, cases[i].y) << i;
        }
}

struct ProjectionCase {
    const char* name;
    _3D world;
    int x, y;
    float z_after;
};

void PrintTo(const ProjectionCase& c, std::ostream* os) { *os << c.name; }

class Projection : public testing::TestWithParam<ProjectionCase> {};

TEST_P(Projection, GivesThisScreenPoint) {
    const ProjectionCase& c = GetParam();
    _sommet s{};
    s.monde = c.world;
    cubes::projection(&s);
    EXPECT_EQ(s.ecran.x, c.x);
    EXPECT_EQ(s.ecran.y, c.y);
    if (std::isnan(c.z_after)) {
        EXPECT_TRUE(std::isnan(s.monde.z));
    } else {
        EXPECT_EQ(s.monde.z, c.z_after);
        EXPECT_FALSE(std::signbit(s.monde.z) != std::signbit(c.z_after));
    }
    EXPECT_EQ(std::memcmp(&s.monde.x, &c.world.x, sizeof(float)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Case, Projection,
    testing::Values(
        // Truncation goes toward zero: -0.5 gives 0, not -1.
        ProjectionCase{"towards_zero", {-160.5f, 0.75f, 200.0f}, 0, 100, 200.0f},
        ProjectionCase{"minus_one", {-161.5f, 0.0f, 200.0f}, -1, 100, 200.0f},
        // A zero depth becomes 1 in the vertex itself.
        ProjectionCase{"z_zero", {1.0f, 2.0f, 0.0f}, 360, 500, 1.0f},
        ProjectionCase{"z_negative_zero", {1.0f, 2.0f, -0.0f}, 360, 500, 1.0f},
        // x * (200 / z) is 59.99999999999999 here; (x * 200) / z would be 60, and a float k
        // would give 60.0000009.
        ProjectionCase{"quotient_first", {-11.0f, 0.0f, 22.0f}, 59, 100, 22.0f},
        ProjectionCase{"behind_mirrored", {20.0f, -20.0f, -80.0f}, 110, 150, -80.0f},
        ProjectionCase{"just_under_the_max", {32607.9f, -32867.9f, 200.0f}, 32767, -32767, 200.0f},
        ProjectionCase{"saturated", {32608.0f, -32868.5f, 200.0f}, 32767, -32768, 200.0f},
        ProjectionCase{"very_far", {1e6f, -1e6f, 200.0f}, 32767, -32768, 200.0f},
        ProjectionCase{"tiny_depth", {1.0f, -1.0f, 1e-30f}, 32767, -32768, 1e-30f},
        ProjectionCase{"infinities", {inf, -inf, 200.0f}, 32767, -32768, 200.0f},
        ProjectionCase{"x_nan", {nan, 0.0f, 200.0f}, 0, 100, 200.0f},
        ProjectionCase{"infinite_depth", {inf, 5.0f, inf}, 0, 100, inf},
        ProjectionCase{"z_nan", {5.0f, 5.0f, nan}, 0, 0, nan}),
    [](const testing::TestParamInfo<ProjectionCase>& i) { return std::string(i.param.name); });

TEST(Projection, WorksFromTheStoredFloatWorldPoint) {
    // x is 1 - 2^-30 in double, 1.0 once stored; at depth 200 the screen x is 161, not 160.
    _mat4x4 m = {{1, 0, 0, 0}, {std::ldexp(-1.0f, -30), 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 200, 1}};
    cubes::plein::_objet o;
    o.nbsommet = 1;
    o.sommet[0].local = {1.0f, 1.0f, 0.0f};
    cubes::transformation(&o, m);
    EXPECT_EQ(o.sommet[0].monde.x, 1.0f);
    EXPECT_EQ(o.sommet[0].ecran.x, 161);
}

TEST(Transformation, SumsEachComponentInDoubleLeftToRight) {
    // 1 + 2^60 - 2^60 + 0.5 is 0.5 left to right in double; grouped from the right it is 1.
    const float g = std::ldexp(1.0f, 60);
    _mat4x4 m = {{1, 0, 1, 0}, {g, 0, 0, 0}, {-g, 0, 0, 0}, {0.5f, 0, 0, 1}};
    cubes::plein::_objet o;
    o.nbsommet = 1;
    o.sommet[0].local = {1.0f, 1.0f, 1.0f};
    cubes::transformation(&o, m);
    EXPECT_EQ(o.sommet[0].monde.x, 0.5f);
    // The z sum 1 + 0 + 0 + 0 makes the depth 1: the point lands at 160 + 0.5 * 200.
    EXPECT_EQ(o.sommet[0].monde.z, 1.0f);
    EXPECT_EQ(o.sommet[0].ecran.x, 260);
}

TEST(Transformation, NeverReadsTheFourthColumn) {
    _mat4x4 m;
    frame_zero_matrix(m);
    for (auto& row : m) row[3] = nan;
    cubes::plein::_objet o;
    o.nbsommet = 1;
    o.sommet[0].local = {1.0f, 1.0f, 1.0f};
    cubes::transformation(&o, m);
    EXPECT_EQ(o.sommet[0].monde.z, -80.0f);
    EXPECT_EQ(o.sommet[0].ecran.x, 110);
}

class VertexCount : public testing::TestWithParam<int> {};

TEST_P(VertexCount, TouchesOnlyTheCountedVertices) {
    _mat4x4 m;
    frame_zero_matrix(m);
    auto o = std::make_unique<cubes::plein::_objet>();
    std::memset(o.get(), 0x5A, sizeof(*o));
    for (auto& s : o->sommet) s.local = {1.0f, 1.0f, 1.0f};
    o->nbsommet = std::int16_t(GetParam());
    auto before = std::make_unique<cubes::plein::_objet>(*o);
    cubes::transformation(o.get(), m);
    int count = std::clamp(GetParam(), 0, cubes::capacite_objet);
    for (int v = 0; v < cubes::capacite_objet; v++) {
        bool change = std::memcmp(&o->sommet[v], &before->sommet[v], sizeof(_sommet)) != 0;
        EXPECT_EQ(change, v < count) << v;
    }
    EXPECT_EQ(std::memcmp(o->poly, before->poly, sizeof(o->poly)), 0);
    EXPECT_EQ(o->nbsommet, GetParam());
}

// Past the record's capacity the count is not followed out of the record.
INSTANTIATE_TEST_SUITE_P(Counts, VertexCount,
                         testing::Values(-32768, -1, 0, 1, 8, 100, 101, 32767));

} // namespace
