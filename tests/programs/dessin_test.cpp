// Each program's drawing of the object: the first frame as it must look, and records that the
// demo never makes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "geometry/cube.h"
#include "geometry/matrice.h"
#include "geometry/transformation.h"
#include "programs/cullcube/dessine_objet.h"
#include "programs/facecube/dessine_objet.h"
#include "programs/wirecube/dessine_objet.h"
#include "tests/raster/cadre_garde.h"

namespace {

using cubes::_2D;
using essai::CadreGarde;
using essai::Pixel;

// The object as the frame loop leaves it before drawing the frame of angle 0.
template <typename Objet> std::unique_ptr<Objet> cube_image_zero(void (*initialise)(Objet*)) {
    cubes::precalc();
    cubes::ident_matrice(cubes::matrice);
    cubes::echelle(cubes::matrice, 20.0f, 20.0f, 20.0f);
    cubes::rotation(cubes::matrice, 0, 0, 0);
    cubes::translation(cubes::matrice, 0.0f, 0.0f, -100.0f);
    auto o = std::make_unique<Objet>();
    initialise(o.get());
    cubes::transformation(o.get(), cubes::matrice);
    return o;
}

bool meme_point(_2D a, _2D b) { return a.x == b.x && a.y == b.y; }

TEST(Wirecube, FirstFrameCornersProjectToTheTwoSquares) {
    auto o = cube_image_zero(cubes::fil::initialise_objet);
    const _2D attendus[8] = {{110, 50}, {210, 50}, {210, 150}, {110, 150},
                             {126, 66}, {193, 66}, {193, 133}, {126, 133}};
    for (int i = 0; i < 8; i++) EXPECT_TRUE(meme_point(o->sommet[i].ecran, attendus[i])) << i;
}

TEST(Wirecube, FirstFrameIsTwoSquaresAndFourJoiningLines) {
    auto o = cube_image_zero(cubes::fil::initialise_objet);
    CadreGarde cadre;
    cubes::wirecube::dessine_objet(o.get());

    // The twelve edges as the picture shows them, each from its first vertex to its second.
    const int aretes[12][4] = {
        {110, 50, 210, 50}, {210, 50, 210, 150}, {210, 150, 110, 150}, {110, 150, 110, 50},
        {126, 66, 193, 66}, {193, 66, 193, 133}, {193, 133, 126, 133}, {126, 133, 126, 66},
        {110, 50, 126, 66}, {210, 50, 193, 66},  {210, 150, 193, 133}, {110, 150, 126, 133},
    };
    std::set<Pixel> blancs;
    for (auto& a : aretes)
        for (Pixel p : essai::pixels_de_ligne(a[0], a[1], a[2], a[3])) blancs.insert(p);
    for (int y = 0; y < cubes::hauteur_ecran; y++)
        for (int x = 0; x < cubes::largeur_ecran; x++)
            ASSERT_EQ(cadre.pixel(x, y), blancs.count({x, y}) ? 31 : 0) << x << "," << y;
    EXPECT_TRUE(cadre.gardes_intactes());

    // The joining line walked along x stops a row short of its end; the one walked along y
    // reaches it; the exact diagonals pass through every corner pixel.
    EXPECT_EQ(cadre.pixel(193, 65), 31);
    EXPECT_EQ(cadre.pixel(126, 134), 31);
    for (int k = 0; k <= 16; k++) EXPECT_EQ(cadre.pixel(110 + k, 50 + k), 31) << k;
    for (int k = 0; k <= 17; k++) EXPECT_EQ(cadre.pixel(210 - k, 150 - k), 31) << k;
}

struct CasFil {
    const char* nom;
    std::int16_t nbsommet;
    std::vector<_2D> ecrans;
    std::int16_t nbligne;
    std::vector<_2D> lignes;
    std::vector<Pixel> allumes;
};

void PrintTo(const CasFil& c, std::ostream* os) { *os << c.nom; }

class WirecubeArete : public testing::TestWithParam<CasFil> {};

TEST_P(WirecubeArete, LightsOnlyWhatItShould) {
    const CasFil& c = GetParam();
    auto o = std::make_unique<cubes::fil::_objet>();
    std::memset(o.get(), 0, sizeof(*o));
    o->nbsommet = c.nbsommet;
    for (std::size_t i = 0; i < c.ecrans.size(); i++) o->sommet[i].ecran = c.ecrans[i];
    o->nbligne = c.nbligne;
    for (std::size_t i = 0; i < c.lignes.size(); i++) o->ligne[i] = c.lignes[i];
    auto avant = std::make_unique<cubes::fil::_objet>(*o);
    CadreGarde cadre(7);
    cubes::wirecube::dessine_objet(o.get());
    for (auto [x, y] : c.allumes) EXPECT_EQ(cadre.pixel(x, y), 31) << x << "," << y;
    EXPECT_EQ(cadre.compte_autres(7), int(c.allumes.size()));
    EXPECT_TRUE(cadre.gardes_intactes());
    EXPECT_EQ(std::memcmp(o.get(), avant.get(), sizeof(*o)), 0);
}

const std::vector<_2D> deux_points = {{10, 10}, {14, 11}};
const std::vector<Pixel> rangee_10 = {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}};

INSTANTIATE_TEST_SUITE_P(
    Cas, WirecubeArete,
    testing::Values(
        CasFil{"aucune_arete", 2, deux_points, 0, {{0, 1}}, {}},
        CasFil{"compte_negatif", 2, deux_points, -3, {{0, 1}}, {}},
        CasFil{"indices_egaux", 2, deux_points, 1, {{1, 1}}, {{14, 11}}},
        CasFil{"meme_pixel", 2, {{40, 40}, {40, 40}}, 1, {{0, 1}}, {{40, 40}}},
        // The direction of an edge decides the row it is drawn on.
        CasFil{"dans_l_ordre", 2, deux_points, 1, {{0, 1}}, rangee_10},
        CasFil{"a_l_envers",
               2,
               deux_points,
               1,
               {{1, 0}},
               {{10, 11}, {11, 11}, {12, 11}, {13, 11}, {14, 11}}},
        // Edges naming a vertex the object lacks are skipped; the others are drawn.
        CasFil{"indices_hors_objet",
               2,
               deux_points,
               6,
               {{0, 2}, {-1, 0}, {1, 100}, {0, 1}, {32767, 0}, {0, -32768}},
               rangee_10},
        CasFil{"plus_de_sommets_que_l_objet_n_en_a",
               500,
               deux_points,
               2,
               {{0, 150}, {0, 1}},
               rangee_10},
        CasFil{"sommet_hors_cadre", 2, {{-50, 20}, {-40, 22}}, 1, {{0, 1}}, {}},
        CasFil{"entre_dans_le_cadre", 2, {{-2, 0}, {2, 0}}, 1, {{0, 1}}, {{0, 0}, {1, 0}, {2, 0}}}),
    [](const testing::TestParamInfo<CasFil>& i) { return std::string(i.param.nom); });

TEST(Wirecube, ACountBeyondTheRecordStopsAtItsLastEdge) {
    auto o = std::make_unique<cubes::fil::_objet>();
    o->nbsommet = 2;
    o->sommet[0].ecran = {10, 10};
    o->sommet[1].ecran = {14, 11};
    o->nbligne = 32767;
    for (auto& l : o->ligne) l = {0, 1};
    CadreGarde cadre;
    cubes::wirecube::dessine_objet(o.get());
    EXPECT_EQ(cadre.compte_autres(0), 5);
}

// Colour of every pixel of the frame, counted.
std::vector<int> histogramme(const CadreGarde& cadre) {
    std::vector<int> n(256);
    for (int i = 0; i < cubes::taille_ecran; i++) n[cadre.cadre()[i]]++;
    return n;
}

bool dans(int x, int y, int x0, int y0, int x1, int y1) {
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

TEST(Facecube, FirstFrameShowsTheNearFaceInsideFourStrips) {
    auto o = cube_image_zero(cubes::plein::initialise_objet);
    CadreGarde cadre;
    cubes::facecube::dessine_objet(o.get());
    EXPECT_TRUE(cadre.gardes_intactes());
    EXPECT_EQ(histogramme(cadre)[0], 64000 - 10000);
    EXPECT_EQ(histogramme(cadre)[20], 0);
    EXPECT_EQ(histogramme(cadre)[21], 67 * 67);
    for (int y = 0; y < cubes::hauteur_ecran; y++)
        for (int x = 0; x < cubes::largeur_ecran; x++) {
            std::uint8_t p = cadre.pixel(x, y);
            if (!dans(x, y, 110, 50, 209, 149)) {
                ASSERT_EQ(p, 0) << x << "," << y;
            } else if (dans(x, y, 126, 66, 192, 132)) {
                ASSERT_EQ(p, 21) << x << "," << y;
            } else if (y >= 66 && y <= 132) {
                ASSERT_EQ(p, x < 126 ? 23 : 22) << x << "," << y;
            } else if (x >= 126 && x <= 192) {
                ASSERT_EQ(p, y < 66 ? 25 : 24) << x << "," << y;
            } else {
                // A corner, where two strips meet along a diagonal.
                int horizontale = y < 66 ? 25 : 24, verticale = x < 126 ? 23 : 22;
                ASSERT_TRUE(p == horizontale || p == verticale) << x << "," << y;
            }
        }
    // The top left diagonal runs in whole steps: the top strip starts at the column its
    // edge reaches one row down.
    for (int y = 50; y < 66; y++)
        for (int x = 110; x < 126; x++)
            EXPECT_EQ(cadre.pixel(x, y), x >= y + 61 ? 25 : 23) << x << "," << y;
}

TEST(Cullcube, FirstFrameFillsOnlyTheNearFace) {
    auto o = cube_image_zero(cubes::plein::initialise_objet);
    CadreGarde cadre;
    cubes::cullcube::dessine_objet(o.get());
    EXPECT_TRUE(cadre.gardes_intactes());
    for (int y = 0; y < cubes::hauteur_ecran; y++)
        for (int x = 0; x < cubes::largeur_ecran; x++)
            ASSERT_EQ(cadre.pixel(x, y), dans(x, y, 110, 50, 209, 149) ? 22 : 0) << x << "," << y;
}

// Minus the cross product of the screen vectors a->b and a->c: negative when a, b, c run
// clockwise on a screen whose y grows downwards.
int orientation(_2D a, _2D b, _2D c) {
    return -((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

TEST(Cullcube, FirstFrameFacingValues) {
    auto o = cube_image_zero(cubes::plein::initialise_objet);
    const int valeurs[6] = {67 * 67, -10000, 1700, 1600, 1700, 1600};
    for (int f = 0; f < 6; f++) {
        const auto& q = o->poly[f];
        _2D a = o->sommet[q.a].ecran, b = o->sommet[q.b].ecran, c = o->sommet[q.c].ecran;
        EXPECT_EQ(orientation(a, b, c), valeurs[f]) << f;
    }
    const auto& f1 = o->poly[1];
    EXPECT_TRUE(meme_point(o->sommet[f1.a].ecran, {110, 150}));
    EXPECT_TRUE(meme_point(o->sommet[f1.b].ecran, {110, 50}));
    EXPECT_TRUE(meme_point(o->sommet[f1.c].ecran, {210, 50}));
    EXPECT_TRUE(meme_point(o->sommet[f1.d].ecran, {210, 150}));
    const auto& f0 = o->poly[0];
    EXPECT_TRUE(meme_point(o->sommet[f0.a].ecran, {193, 133}));
    EXPECT_TRUE(meme_point(o->sommet[f0.b].ecran, {193, 66}));
    EXPECT_TRUE(meme_point(o->sommet[f0.c].ecran, {126, 66}));
    EXPECT_TRUE(meme_point(o->sommet[f0.d].ecran, {126, 133}));
}

TEST(Cullcube, FirstFrameDrawsEachFaceOnlyWhenItFacesTheEye) {
    for (int f = 0; f < 6; f++) {
        auto o = cube_image_zero(cubes::plein::initialise_objet);
        // Every other face collapsed onto one vertex: edge-on, so never drawn.
        for (int g = 0; g < 6; g++)
            if (g != f) o->poly[g] = {0, 0, 0, 0};
        CadreGarde cadre;
        cubes::cullcube::dessine_objet(o.get());
        EXPECT_EQ(cadre.compte_autres(0), f == 1 ? 10000 : 0) << f;
    }
}

// A solid object whose face 0 has the given corners and whose other faces are single points.
std::unique_ptr<cubes::plein::_objet> une_face(std::vector<_2D> coins) {
    auto o = std::make_unique<cubes::plein::_objet>();
    std::memset(o.get(), 0, sizeof(*o));
    o->nbsommet = 4;
    o->nbpolygone = 6;
    for (int i = 0; i < 4; i++) o->sommet[i].ecran = coins[std::size_t(i)];
    o->poly[0] = {0, 1, 2, 3};
    for (int g = 1; g < 6; g++) o->poly[g] = {0, 0, 0, 0};
    return o;
}

struct CasFace {
    const char* nom;
    std::vector<_2D> coins;
    int pixels; // what facecube fills
    bool montree;
};

void PrintTo(const CasFace& c, std::ostream* os) { *os << c.nom; }

class Orientation : public testing::TestWithParam<CasFace> {};

TEST_P(Orientation, CullcubeDrawsOnlyClockwiseFaces) {
    const CasFace& c = GetParam();
    auto o = une_face(c.coins);
    CadreGarde cadre;
    cubes::cullcube::dessine_objet(o.get());
    EXPECT_EQ(histogramme(cadre)[21], c.montree ? c.pixels : 0);
    EXPECT_EQ(cadre.compte_autres(0), c.montree ? c.pixels : 0);
    cadre.remplit(0);
    cubes::facecube::dessine_objet(o.get());
    EXPECT_EQ(histogramme(cadre)[20], c.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, Orientation,
    testing::Values(
        CasFace{"horaire", {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 100, true},
        CasFace{"antihoraire", {{10, 20}, {20, 20}, {20, 10}, {10, 10}}, 100, false},
        // The fourth corner takes part in the fill only: a, b, c on one line is edge-on.
        CasFace{"trois_alignes", {{10, 10}, {20, 10}, {30, 10}, {20, 30}}, 190, false},
        CasFace{"grande_horaire", {{0, 0}, {180, 0}, {180, 180}, {180, 180}}, 16110, true},
        // The facing value is 16-bit: twice an area beyond 32767 wraps to the other sign.
        CasFace{"aire_au_dela_de_16_bits", {{0, 0}, {200, 0}, {0, 200}, {0, 200}}, 19900, false}),
    [](const testing::TestParamInfo<CasFace>& i) { return std::string(i.param.nom); });

// Six separate squares, one per face, all turned towards the eye.
std::unique_ptr<cubes::plein::_objet> six_carres(std::int16_t nbpolygone) {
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

class CouleurDesFaces : public testing::TestWithParam<int> {};

TEST_P(CouleurDesFaces, EveryFaceHasItsOwnGreyWhateverTheStoredFaceCount) {
    auto o = six_carres(std::int16_t(GetParam()));
    auto avant = std::make_unique<cubes::plein::_objet>(*o);
    CadreGarde cadre;
    cubes::facecube::dessine_objet(o.get());
    for (int f = 0; f < 6; f++) EXPECT_EQ(cadre.pixel(15 + 30 * f, 15), 20 + f) << f;
    EXPECT_EQ(cadre.compte_autres(0), 600);
    cadre.remplit(0);
    cubes::cullcube::dessine_objet(o.get());
    for (int f = 0; f < 6; f++) EXPECT_EQ(cadre.pixel(15 + 30 * f, 15), 21 + f) << f;
    EXPECT_EQ(cadre.compte_autres(0), 600);
    EXPECT_EQ(std::memcmp(o.get(), avant.get(), sizeof(*o)), 0);
}

INSTANTIATE_TEST_SUITE_P(Comptes, CouleurDesFaces, testing::Values(6, 0, -1, 1));

TEST(Facecube, LaterFacesCoverEarlierOnes) {
    auto o = six_carres(6);
    o->poly[5] = o->poly[0];
    CadreGarde cadre;
    cubes::facecube::dessine_objet(o.get());
    EXPECT_EQ(cadre.pixel(15, 15), 25);
    EXPECT_EQ(cadre.pixel(165, 15), 0);
}

// A face naming a vertex the object does not have is skipped by both programs; the others
// are drawn as ever.
TEST(FacesPleines, AFaceWithAMissingVertexIsSkipped) {
    for (std::int16_t mauvais :
         {std::int16_t(24), std::int16_t(-1), std::int16_t(100), std::int16_t(32767)}) {
        auto o = six_carres(6);
        o->poly[2].c = mauvais;
        CadreGarde cadre;
        cubes::facecube::dessine_objet(o.get());
        EXPECT_EQ(cadre.pixel(15 + 30 * 2, 15), 0) << mauvais;
        EXPECT_EQ(cadre.compte_autres(0), 500) << mauvais;
        cadre.remplit(0);
        cubes::cullcube::dessine_objet(o.get());
        EXPECT_EQ(cadre.pixel(15 + 30 * 2, 15), 0) << mauvais;
        EXPECT_EQ(cadre.compte_autres(0), 500) << mauvais;
    }
}

} // namespace
