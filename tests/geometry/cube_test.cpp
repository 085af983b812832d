// The cube models and their loading into the two forms of the object record.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include "geometry/cube.h"

namespace {

using cubes::_3D;

bool equal(const _3D& a, const _3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

_3D minus(const _3D& a, const _3D& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

_3D vectorised(const _3D& u, const _3D& v) {
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

// Filled with a byte pattern first, so that what the loading leaves alone can be told apart.
template <typename Object> std::unique_ptr<Object> marked_object() {
    auto o = std::make_unique<Object>();
    std::memset(o.get(), 0xA7, sizeof(Object));
    return o;
}

bool intact(const void* start, std::size_t size) {
    auto p = static_cast<const unsigned char*>(start);
    for (std::size_t i = 0; i < size; i++)
        if (p[i] != 0xA7) return false;
    return true;
}

TEST(SolidCube, LoadsEightVerticesAndSixFaces) {
    auto o = marked_object<cubes::plein::_objet>();
    cubes::plein::initialise_objet(o.get());
    EXPECT_EQ(o->nbsommet, 8);
    EXPECT_EQ(o->nbpolygone, 6);
    EXPECT_TRUE(equal(o->sommet[6].local, {1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(equal(o->sommet[0].local, {-1.0f, -1.0f, -1.0f}));
    const auto& f1 = o->poly[1];
    EXPECT_TRUE(f1.a == 7 && f1.b == 6 && f1.c == 5 && f1.d == 4);
    const auto& f4 = o->poly[4];
    EXPECT_TRUE(f4.a == 3 && f4.b == 7 && f4.c == 4 && f4.d == 0);
    for (int i = 0; i < 8; i++) EXPECT_TRUE(equal(o->sommet[i].local, cubes::plein::Cube[i]));
}

TEST(WireCube, LoadsEightVerticesAndTwelveEdges) {
    auto o = marked_object<cubes::fil::_objet>();
    cubes::fil::initialise_objet(o.get());
    EXPECT_EQ(o->nbsommet, 8);
    EXPECT_EQ(o->nbligne, 12);
    EXPECT_TRUE(equal(o->sommet[0].local, {1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(equal(o->sommet[6].local, {-1.0f, -1.0f, -1.0f}));
    EXPECT_TRUE(o->ligne[3].x == 3 && o->ligne[3].y == 0);
    EXPECT_TRUE(o->ligne[11].x == 3 && o->ligne[11].y == 7);
}

TEST(SolidCube, WritesOnlyTheCountsTheModelCoordinatesAndTheFaces) {
    auto o = marked_object<cubes::plein::_objet>();
    cubes::plein::initialise_objet(o.get());
    for (int i = 0; i < 8; i++) {
        EXPECT_TRUE(intact(&o->sommet[i].monde, sizeof(cubes::_3D)));
        EXPECT_TRUE(intact(&o->sommet[i].ecran, sizeof(cubes::_2D)));
    }
    EXPECT_TRUE(intact(&o->sommet[8], sizeof(o->sommet[0]) * 92));
    EXPECT_TRUE(intact(&o->poly[6], sizeof(o->poly[0]) * 94));
}

TEST(WireCube, WritesOnlyTheCountsTheModelCoordinatesAndTheEdges) {
    auto o = marked_object<cubes::fil::_objet>();
    cubes::fil::initialise_objet(o.get());
    for (int i = 0; i < 8; i++) {
        EXPECT_TRUE(intact(&o->sommet[i].monde, sizeof(cubes::_3D)));
        EXPECT_TRUE(intact(&o->sommet[i].ecran, sizeof(cubes::_2D)));
    }
    EXPECT_TRUE(intact(&o->sommet[8], sizeof(o->sommet[0]) * 92));
    EXPECT_TRUE(intact(&o->ligne[12], sizeof(o->ligne[0]) * 88));
}

TEST(WireCube, EdgeCountStandsAfterTheVertexArray) {
    EXPECT_LT(offsetof(cubes::fil::_objet, sommet), offsetof(cubes::fil::_objet, nbligne));
    EXPECT_LT(offsetof(cubes::fil::_objet, nbligne), offsetof(cubes::fil::_objet, ligne));
    EXPECT_LT(offsetof(cubes::plein::_objet, nbpolygone), offsetof(cubes::plein::_objet, sommet));
}

TEST(CubeModel, EveryVertexIsOnThreeFacesAndThreeEdges) {
    int in_faces[8] = {}, in_edges[8] = {};
    for (const auto& f : cubes::plein::faces)
        for (int s : {f.a, f.b, f.c, f.d}) in_faces[s]++;
    for (const auto& l : cubes::fil::Ligne) {
        in_edges[l.x]++;
        in_edges[l.y]++;
    }
    for (int s = 0; s < 8; s++) {
        EXPECT_EQ(in_faces[s], 3) << s;
        EXPECT_EQ(in_edges[s], 3) << s;
    }
}

TEST(CubeModel, EveryEdgeJoinsCornersThatDifferOnOneAxis) {
    for (const auto& l : cubes::fil::Ligne) {
        _3D a = cubes::fil::Cube[l.x], b = cubes::fil::Cube[l.y];
        EXPECT_EQ((a.x != b.x) + (a.y != b.y) + (a.z != b.z), 1) << l.x << "-" << l.y;
    }
}

TEST(CubeModel, EveryFaceLiesOnOneSideAndWindsOutwards) {
    // Face 0 as worked by hand: (0, 2, 0) x (2, 0, 0) = (0, 0, -4), towards -z.
    const auto& p = cubes::plein::Cube;
    const auto& f0 = cubes::plein::faces[0];
    EXPECT_TRUE(equal(vectorised(minus(p[f0.b], p[f0.a]), minus(p[f0.c], p[f0.b])), {0, 0, -4}));
    for (const auto& f : cubes::plein::faces) {
        _3D n = vectorised(minus(p[f.b], p[f.a]), minus(p[f.c], p[f.b]));
        // Along one axis, and every corner 1 along it: all four on one side, pointing out.
        EXPECT_EQ((n.x != 0) + (n.y != 0) + (n.z != 0), 1);
        for (int s : {f.a, f.b, f.c, f.d})
            EXPECT_EQ(p[s].x * n.x + p[s].y * n.y + p[s].z * n.z, 4) << "corner " << s;
    }
}

} // namespace
