// Each program's drawing of the object: the first frame as it must look, and records that the
// demo never makes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "geometry/cube.h"
#include "geometry/transformation.h"
#include "programs/cullcube/dessine_objet.h"
#include "programs/facecube/dessine_objet.h"
#include "programs/matrice_objet.h"
#include "programs/wirecube/dessine_objet.h"
#include "tests/support/guarded_frame.h"
#include "tests/support/oracle.h"

namespace {

using cubes::_2D;
using support::GuardedFrame;
using support::Pixel;

// The object as the frame loop leaves it before drawing the frame of angle 0.
template <typename Object> std::unique_ptr<Object> frame_zero_cube(void (*initialise)(Object*)) {
    cubes::precalc();
    cubes::matrice_objet(cubes::matrice, 0);
    auto o = std::make_unique<Object>();
    initialise(o.get());
    cubes::transformation(o.get(), cubes::matrice);
    return o;
}

bool same_point(_2D a, _2D b) { return a.x == b.x && a.y == b.y; }

TEST(Wirecube, FirstFrameCornersProjectToTheTwoSquares) {
    auto o = frame_zero_cube(cubes::fil::initialise_objet);
    const _2D expected_values[8] = {{110, 50}, {210, 50}, {210, 150}, {110, 150},
                                    {126, 66}, {193, 66}, {193, 133}, {126, 133}};
    for (int i = 0; i < 8; i++)
        EXPECT_TRUE(same_point(o->sommet[i].ecran, expected_values[i])) << i;
}

TEST(Wirecube, FirstFrameIsTwoSquaresAndFourJoiningLines) {
    auto o = frame_zero_cube(cubes::fil::initialise_objet);
    GuardedFrame frame;
    cubes::wirecube::dessine_objet(o.get());

    // The twelve edges as the picture shows them, each from its first vertex to its second.
    const int edges[12][4] = {
        {110, 50, 210, 50}, {210, 50, 210, 150}, {210, 150, 110, 150}, {110, 150, 110, 50},
        {126, 66, 193, 66}, {193, 66, 193, 133}, {193, 133, 126, 133}, {126, 133, 126, 66},
        {110, 50, 126, 66}, {210, 50, 193, 66},  {210, 150, 193, 133}, {110, 150, 126, 133},
    };
    std::set<Pixel> whites;
    for (auto& a : edges)
        for (Pixel p : support::line_pixels(a[0], a[1], a[2], a[3])) whites.insert(p);
    for (int y = 0; y < cubes::hauteur_ecran; y++)
        for (int x = 0; x < cubes::largeur_ecran; x++)
            ASSERT_EQ(frame.pixel(x, y), whites.count({x, y}) ? 31 : 0) << x << "," << y;
    EXPECT_TRUE(frame.guards_intact());

    // The joining line walked along x stops a row short of its end; the one walked along y
    // reaches it; the exact diagonals pass through every corner pixel.
    EXPECT_EQ(frame.pixel(193, 65), 31);
    EXPECT_EQ(frame.pixel(126, 134), 31);
    for (int k = 0; k <= 16; k++) EXPECT_EQ(frame.pixel(110 + k, 50 + k), 31) << k;
    for (int k = 0; k <= 17; k++) EXPECT_EQ(frame.pixel(210 - k, 150 - k), 31) << k;
}

struct WireCase {
    const char* name;
    std::int16_t nbsommet;
    std::vector<_2D> screens;
    std::int16_t nbligne;
    std::vector<_2D> rows;
    std::vector<Pixel> lit;
};

void PrintTo(const WireCase& c, std::ostream* os) { *os << c.name; }

class WirecubeEdge : public testing::TestWithParam<WireCase> {};

TEST_P(WirecubeEdge, LightsOnlyWhatItShould) {
    const WireCase& c = GetParam();
    auto o = std::make_unique<cubes::fil::_objet>();
    std::memset(o.get(), 0, sizeof(*o));
    o->nbsommet = c.nbsommet;
    for (std::size_t i = 0; i < c.screens.size(); i++) o->sommet[i].ecran = c.screens[i];
    o->nbligne = c.nbligne;
    for (std::size_t i = 0; i < c.rows.size(); i++) o->ligne[i] = c.rows[i];
    auto before = std::make_unique<cubes::fil::_objet>(*o);
    GuardedFrame frame(7);
    cubes::wirecube::dessine_objet(o.get());
    for (auto [x, y] : c.lit) EXPECT_EQ(frame.pixel(x, y), 31) << x << "," << y;
    EXPECT_EQ(frame.count_others(7), int(c.lit.size()));
    EXPECT_TRUE(frame.guards_intact());
    EXPECT_EQ(std::memcmp(o.get(), before.get(), sizeof(*o)), 0);
}

const std::vector<_2D> two_points = {{10, 10}, {14, 11}};
const std::vector<Pixel> row_10 = {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}};

INSTANTIATE_TEST_SUITE_P(
    Case, WirecubeEdge,
    testing::Values(
        WireCase{"no_edge", 2, two_points, 0, {{0, 1}}, {}},
        WireCase{"negative_count", 2, two_points, -3, {{0, 1}}, {}},
        WireCase{"equal_indices", 2, two_points, 1, {{1, 1}}, {{14, 11}}},
        WireCase{"same_pixel", 2, {{40, 40}, {40, 40}}, 1, {{0, 1}}, {{40, 40}}},
        // The direction of an edge decides the row it is drawn on.
        WireCase{"in_order", 2, two_points, 1, {{0, 1}}, row_10},
        WireCase{"reversed",
                 2,
                 two_points,
                 1,
                 {{1, 0}},
                 {{10, 11}, {11, 11}, {12, 11}, {13, 11}, {14, 11}}},
        // Edges naming a vertex the object lacks are skipped; the others are drawn.
        WireCase{"indices_outside_object",
                 2,
                 two_points,
                 6,
                 {{0, 2}, {-1, 0}, {1, 100}, {0, 1}, {32767, 0}, {0, -32768}},
                 row_10},
        WireCase{
            "more_vertices_than_the_object_has", 500, two_points, 2, {{0, 150}, {0, 1}}, row_10},
        WireCase{"vertex_outside_frame", 2, {{-50, 20}, {-40, 22}}, 1, {{0, 1}}, {}},
        WireCase{"enters_the_frame", 2, {{-2, 0}, {2, 0}}, 1, {{0, 1}}, {{0, 0}, {1, 0}, {2, 0}}}),
    [](const testing::TestParamInfo<WireCase>& i) { return std::string(i.param.name); });

TEST(Wirecube, ACountBeyondTheRecordStopsAtItsLastEdge) {
    auto o = std::make_unique<cubes::fil::_objet>();
    o->nbsommet = 2;
    o->sommet[0].ecran = {10, 10};
    o->sommet[1].ecran = {14, 11};
    o->nbligne = 32767;
    for (auto& l : o->ligne) l = {0, 1};
    GuardedFrame frame;
    cubes::wirecube::dessine_objet(o.get());
    EXPECT_EQ(frame.count_others(0), 5);
}

// Colour of every pixel of the frame, counted.
std::vector<int> histogram(const GuardedFrame& frame) {
    std::vector<int> n(256);
    for (int i = 0; i < cubes::taille_ecran; i++) n[frame.frame()[i]]++;
    return n;
}

bool within(int x, int y, int x0, int y0, int x1, int y1) {
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

TEST(Facecube, FirstFrameShowsTheNearFaceInsideFourStrips) {
    auto o = frame_zero_cube(cubes::plein::initialise_objet);
    GuardedFrame frame;
    cubes::facecube::dessine_objet(o.get());
    EXPECT_TRUE(frame.guards_intact());
    EXPECT_EQ(histogram(frame)[0], 64000 - 10000);
    EXPECT_EQ(histogram(frame)[20], 0);
    EXPECT_EQ(histogram(frame)[21], 67 * 67);
    for (int y = 0; y < cubes::hauteur_ecran; y++)
        for (int x = 0; x < cubes::largeur_ecran; x++) {
            std::uint8_t p = frame.pixel(x, y);
            if (!within(x, y, 110, 50, 209, 149)) {
                ASSERT_EQ(p, 0) << x << "," << y;
            } else if (within(x, y, 126, 66, 192, 132)) {
                ASSERT_EQ(p, 21) << x << "," << y;
            } else if (y >= 66 && y <= 132) {
                ASSERT_EQ(p, x < 126 ? 23 : 22) << x << "," << y;
            } else if (x >= 126 && x <= 192) {
                ASSERT_EQ(p, y < 66 ? 25 : 24) << x << "," << y;
            } else {
                // A corner, where two strips meet along a diagonal.
                int horizontal = y < 66 ? 25 : 24, vertical = x < 126 ? 23 : 22;
                ASSERT_TRUE(p == horizontal || p == vertical) << x << "," << y;
            }
        }
    // The top left diagonal runs in whole steps: the top strip starts at the column its
    // edge reaches one row down.
    for (int y = 50; y < 66; y++)
        for (int x = 110; x < 126; x++)
            EXPECT_EQ(frame.pixel(x, y), x >= y + 61 ? 25 : 23) << x << "," << y;
}

TEST(Cullcube, FirstFrameFillsOnlyTheNearFace) {
    auto o = frame_zero_cube(cubes::plein::initialise_objet);
    GuardedFrame frame;
    cubes::cullcube::dessine_objet(o.get());
    EXPECT_TRUE(frame.guards_intact());
    for (int y = 0; y < cubes::hauteur_ecran; y++)
        for (int x = 0; x < cubes::largeur_ecran; x++)
            ASSERT_EQ(frame.pixel(x, y), within(x, y, 110, 50, 209, 149) ? 22 : 0) << x << "," << y;
}

// Minus the cross product of the screen vectors a->b and a->c: negative when a, b, c run
// clockwise on a screen whose y grows downwards.
int orientation(_2D a, _2D b, _2D c) {
    return -((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

TEST(Cullcube, FirstFrameFacingValues) {
    auto o = frame_zero_cube(cubes::plein::initialise_objet);
    const int values[6] = {67 * 67, -10000, 1700, 1600, 1700, 1600};
    for (int f = 0; f < 6; f++) {
        const auto& q = o->poly[f];
        _2D a = o->sommet[q.a].ecran, b = o->sommet[q.b].ecran, c = o->sommet[q.c].ecran;
        EXPECT_EQ(orientation(a, b, c), values[f]) << f;
    }
    const auto& f1 = o->poly[1];
    EXPECT_TRUE(same_point(o->sommet[f1.a].ecran, {110, 150}));
    EXPECT_TRUE(same_point(o->sommet[f1.b].ecran, {110, 50}));
    EXPECT_TRUE(same_point(o->sommet[f1.c].ecran, {210, 50}));
    EXPECT_TRUE(same_point(o->sommet[f1.d].ecran, {210, 150}));
    const auto& f0 = o->poly[0];
    EXPECT_TRUE(same_point(o->sommet[f0.a].ecran, {193, 133}));
    EXPECT_TRUE(same_point(o->sommet[f0.b].ecran, {193, 66}));
    EXPECT_TRUE(same_point(o->sommet[f0.c].ecran, {126, 66}));
    EXPECT_TRUE(same_point(o->sommet[f0.d].ecran, {126, 133}));
}

TEST(Cullcube, FirstFrameDrawsEachFaceOnlyWhenItFacesTheEye) {
    for (int f = 0; f < 6; f++) {
        auto o = frame_zero_cube(cubes::plein::initialise_objet);
        // Every other face collapsed onto one vertex: edge-on, so never drawn.
        for (int g = 0; g < 6; g++)
            if (g != f) o->poly[g] = {0, 0, 0, 0};
        GuardedFrame frame;
        cubes::cullcube::dessine_objet(o.get());
        EXPECT_EQ(frame.count_others(0), f == 1 ? 10000 : 0) << f;
    }
}

// A solid object whose face 0 has the given corners and whose other faces are single points.
std::unique_ptr<cubes::plein::_objet> one_face(std::vector<_2D> corners) {
    auto o = std::make_unique<cubes::plein::_objet>();
    std::memset(o.get(), 0, sizeof(*o));
    o->nbsommet = 4;
    o->nbpolygone = 6;
    for (int i = 0; i < 4; i++) o->sommet[i].ecran = corners[std::size_t(i)];
    o->poly[0] = {0, 1, 2, 3};
    for (int g = 1; g < 6; g++) o->poly[g] = {0, 0, 0, 0};
    return o;
}

struct FaceCase {
    const char* name;
    std::vector<_2D> corners;
    int pixels; // what facecube fills
    bool shown_one;
};

void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.name; }

class Orientation : public testing::TestWithParam<FaceCase> {};

TEST_P(Orientation, CullcubeDrawsOnlyClockwiseFaces) {
    const FaceCase& c = GetParam();
    auto o = one_face(c.corners);
    GuardedFrame frame;
    cubes::cullcube::dessine_objet(o.get());
    EXPECT_EQ(histogram(frame)[21], c.shown_one ? c.pixels : 0);
    EXPECT_EQ(frame.count_others(0), c.shown_one ? c.pixels : 0);
    frame.fills(0);
    cubes::facecube::dessine_objet(o.get());
    EXPECT_EQ(histogram(frame)[20], c.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Case, Orientation,
    testing::Values(
        FaceCase{"clockwise", {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 100, true},
        FaceCase{"anticlockwise", {{10, 20}, {20, 20}, {20, 10}, {10, 10}}, 100, false},
        // The fourth corner takes part in the fill only: a, b, c on one line is edge-on.
        FaceCase{"three_aligned", {{10, 10}, {20, 10}, {30, 10}, {20, 30}}, 190, false},
        FaceCase{"large_clockwise", {{0, 0}, {180, 0}, {180, 180}, {180, 180}}, 16110, true},
        // The facing value is 16-bit: twice an area beyond 32767 wraps to the other sign.
        FaceCase{"area_beyond_16_bits", {{0, 0}, {200, 0}, {0, 200}, {0, 200}}, 19900, false}),
    [](const testing::TestParamInfo<FaceCase>& i) { return std::string(i.param.name); });

// Six separate squares, one per face, all turned towards the eye.
std::unique_ptr<cubes::plein::_objet> six_squares(std::int16_t nbpolygone) {
    auto o = std::make_unique<cubes::plein::_objet>();
    std::memset(o.get(), 0, sizeof(*o));
    o->nbsommet = 24;
    o->nbpolygone = nbpolygone;
    for (std::int16_t f = 0; f < 6; f++) {
        std::int16_t x = std::int16_t(10 + 30 * f), s = std::int16_t(4 * f);
        o->sommet[s].ecran = {x, 10};
        o->sommet[s + 1].ecran = {std::int16_t(x + 10), 10};
        o->sommet[s + 2].ecran = {std::int16_t(x + 10), 20};
        o->sommet[s + 3].ecran = {x, 20};
        o->poly[f] = {s, std::int16_t(s + 1), std::int16_t(s + 2), std::int16_t(s + 3)};
    }
    return o;
}

class FaceColours : public testing::TestWithParam<int> {};

TEST_P(FaceColours, EveryFaceHasItsOwnGreyWhateverTheStoredFaceCount) {
    auto o = six_squares(std::int16_t(GetParam()));
    auto before = std::make_unique<cubes::plein::_objet>(*o);
    GuardedFrame frame;
    cubes::facecube::dessine_objet(o.get());
    for (int f = 0; f < 6; f++) EXPECT_EQ(frame.pixel(15 + 30 * f, 15), 20 + f) << f;
    EXPECT_EQ(frame.count_others(0), 600);
    frame.fills(0);
    cubes::cullcube::dessine_objet(o.get());
    for (int f = 0; f < 6; f++) EXPECT_EQ(frame.pixel(15 + 30 * f, 15), 21 + f) << f;
    EXPECT_EQ(frame.count_others(0), 600);
    EXPECT_EQ(std::memcmp(o.get(), before.get(), sizeof(*o)), 0);
}

INSTANTIATE_TEST_SUITE_P(Counts, FaceColours, testing::Values(6, 0, -1, 1));

TEST(Facecube, LaterFacesCoverEarlierOnes) {
    auto o = six_squares(6);
    o->poly[5] = o->poly[0];
    GuardedFrame frame;
    cubes::facecube::dessine_objet(o.get());
    EXPECT_EQ(frame.pixel(15, 15), 25);
    EXPECT_EQ(frame.pixel(165, 15), 0);
}

// A face naming a vertex the object does not have is skipped by both programs; the others
// are drawn as ever.
TEST(SolidFaces, AFaceWithAMissingVertexIsSkipped) {
    for (std::int16_t bad :
         {std::int16_t(24), std::int16_t(-1), std::int16_t(100), std::int16_t(32767)}) {
        auto o = six_squares(6);
        o->poly[2].c = bad;
        GuardedFrame frame;
        cubes::facecube::dessine_objet(o.get());
        EXPECT_EQ(frame.pixel(15 + 30 * 2, 15), 0) << bad;
        EXPECT_EQ(frame.count_others(0), 500) << bad;
        frame.fills(0);
        cubes::cullcube::dessine_objet(o.get());
        EXPECT_EQ(frame.pixel(15 + 30 * 2, 15), 0) << bad;
        EXPECT_EQ(frame.count_others(0), 500) << bad;
    }
}

// The vertices a face may name are those the count gives, within the record: a count beyond the
// record admits no index beyond it, and a count of none or below admits none.
TEST(SolidFaces, TheVertexCountBoundsTheIndicesWithinTheRecord) {
    struct Case {
        std::int16_t nbsommet, index; // index: face 2's third corner (10 as built)
        int faces_drawn;
    } cases[] = {{32767, 100, 5}, {32767, -32768, 5}, {101, 100, 5}, {32767, 10, 6},
                 {-5, 10, 0},     {-32768, 10, 0},    {0, 10, 0}};
    for (const Case& c : cases) {
        auto o = six_squares(6);
        o->nbsommet = c.nbsommet;
        o->poly[2].c = c.index;
        GuardedFrame frame;
        cubes::facecube::dessine_objet(o.get());
        EXPECT_EQ(frame.count_others(0), 100 * c.faces_drawn) << c.nbsommet << " " << c.index;
    }
}

} // namespace
