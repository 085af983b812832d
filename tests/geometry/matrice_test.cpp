// The sine and cosine tables and the matrix toolkit, down to the last bit where it matters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "geometry/matrice.h"
#include "programs/matrice_objet.h"

namespace {

using cubes::_mat4x4;
using cubes::CosTable;
using cubes::SinTable;

struct Lines {
    float l[4][4];
};

::testing::AssertionResult exactly(const _mat4x4 m, const Lines& expected) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (!(m[i][j] == expected.l[i][j]) ||
                std::signbit(m[i][j]) != std::signbit(expected.l[i][j]))
                return ::testing::AssertionFailure() << "[" << i << "][" << j << "] is " << m[i][j]
                                                     << ", not " << expected.l[i][j];
    return ::testing::AssertionSuccess();
}

constexpr Lines identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

class Tables : public testing::Test {
  protected:
    void SetUp() override { cubes::precalc(); }
};

TEST_F(Tables, ExactWhereRoundingMakesThemExact) {
    EXPECT_EQ(SinTable[0], 0.0f);
    EXPECT_EQ(CosTable[0], 1.0f);
    EXPECT_EQ(SinTable[30], 0.5f);
    EXPECT_EQ(CosTable[60], 0.5f);
    EXPECT_EQ(SinTable[90], 1.0f);
    EXPECT_EQ(CosTable[180], -1.0f);
}

TEST_F(Tables, TinyWhereTheTrueValueIsZero) {
    // Not forced to zero: the sine and cosine of pi/2, pi and 3pi/2 as doubles, rounded to float.
    struct {
        float value, environ;
    } cases[] = {{CosTable[90], 6.123234e-17f},
                 {SinTable[180], 1.2246468e-16f},
                 {CosTable[270], -1.8369702e-16f}};
    for (auto c : cases) {
        EXPECT_NE(c.value, 0.0f);
        EXPECT_NEAR(c.value / c.environ, 1.0f, 1e-5f);
    }
}

TEST_F(Tables, EveryEntryIsTheRoundedSineAndCosineOfItsDegree) {
    const long double pi = 3.141592653589793238462643383279502884L;
    for (int a = 0; a < 360; a++) {
        long double r = a * pi / 180;
        // One float rounding of a value that is itself within a few double ulps.
        EXPECT_NEAR(SinTable[a], double(std::sin(r)), 6e-8) << a;
        EXPECT_NEAR(CosTable[a], double(std::cos(r)), 6e-8) << a;
    }
}

TEST(Matrix, IdentityOverwritesWhateverWasThereWithPositiveZeros) {
    _mat4x4 m;
    for (auto& row : m)
        for (float& e : row) e = -0.0f;
    m[2][3] = std::numeric_limits<float>::quiet_NaN();
    cubes::ident_matrice(m);
    EXPECT_TRUE(exactly(m, identity));
}

TEST(Matrix, CopyTakesAllSixteenElements) {
    _mat4x4 source, dest;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) source[i][j] = float(i * 4 + j) + 0.25f, dest[i][j] = -9.0f;
    cubes::copie_matrice(source, dest);
    EXPECT_TRUE(exactly(dest, {{{0.25f, 1.25f, 2.25f, 3.25f},
                                {4.25f, 5.25f, 6.25f, 7.25f},
                                {8.25f, 9.25f, 10.25f, 11.25f},
                                {12.25f, 13.25f, 14.25f, 15.25f}}}));
}

TEST(Matrix, ProductIsRowsTimesColumns) {
    _mat4x4 a = {{1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 3}, {4, 0, 0, 1}};
    _mat4x4 b = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 5}};
    _mat4x4 ab, ba;
    cubes::mult_matrice(a, b, ab);
    cubes::mult_matrice(b, a, ba);
    EXPECT_TRUE(exactly(ab, {{{2, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 2, 15}, {0, 4, 0, 5}}}));
    EXPECT_TRUE(exactly(ba, {{{0, 1, 0, 0}, {1, 2, 0, 0}, {0, 0, 2, 6}, {20, 0, 0, 5}}}));
}

TEST(Matrix, ProductSumsInDoubleAndRoundsOnce) {
    // (1 + 2^-23)^2 + 2^-24 is 1 + 2.5 float ulps and a little more: 3 ulps when rounded once;
    // rounding the square first would leave an exact tie, which goes to 2.
    const float u = std::ldexp(1.0f, -23);
    _mat4x4 a = {{1 + u, u / 2, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    _mat4x4 b = {{1 + u, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    _mat4x4 d;
    cubes::mult_matrice(a, b, d);
    EXPECT_EQ(d[0][0], 1 + 3 * u);
}

TEST(Matrix, ProductAddsItsFourTermsLeftToRight) {
    // 2^60 + 1 - 2^60 + 0.5 is 0.5 left to right in double; in any other order it is 0 or 1.5.
    const float g = std::ldexp(1.0f, 30);
    _mat4x4 a = {{g, 1, -g, 0.5f}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    _mat4x4 b = {{g, 0, 0, 0}, {1, 0, 0, 0}, {g, 0, 0, 0}, {1, 0, 0, 0}};
    _mat4x4 d;
    cubes::mult_matrice(a, b, d);
    EXPECT_EQ(d[0][0], 0.5f);
}

TEST(Matrix, FrameZeroChainIsExact) {
    _mat4x4 m;
    cubes::precalc();
    cubes::matrice_objet(m, 0);
    EXPECT_TRUE(exactly(m, {{{20, 0, 0, 0}, {0, 20, 0, 0}, {0, 0, 20, 0}, {0, 0, -100, 1}}}));
}

TEST(Matrix, ComposingMultipliesOnTheRightSoTheLastActsLast) {
    // Translated first, then scaled: the translation is scaled too.
    _mat4x4 m;
    cubes::ident_matrice(m);
    cubes::translation(m, 1.0f, 2.0f, -100.0f);
    cubes::echelle(m, 20.0f, 3.0f, 0.5f);
    EXPECT_TRUE(exactly(m, {{{20, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 0.5f, 0}, {20, 6, -50, 1}}}));
}

class Rotation : public testing::Test {
  protected:
    void SetUp() override {
        cubes::precalc();
        cubes::ident_matrice(m);
    }
    _mat4x4 m;
};

TEST_F(Rotation, ByNothingLeavesTheIdentity) {
    cubes::rotation(m, 0, 0, 0);
    EXPECT_TRUE(exactly(m, identity));
}

TEST_F(Rotation, QuarterTurnsAboutEachAxis) {
    // A growing angle turns y toward z about x, z toward x about y, x toward y about z.
    const float eps = CosTable[90];
    struct {
        int ax, ay, az;
        Lines expected;
    } cases[] = {
        {90, 0, 0, {{{1, 0, 0, 0}, {0, eps, 1, 0}, {0, -1, eps, 0}, {0, 0, 0, 1}}}},
        {0, 90, 0, {{{eps, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, eps, 0}, {0, 0, 0, 1}}}},
        {0, 0, 90, {{{eps, 1, 0, 0}, {-1, eps, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}},
    };
    for (auto& c : cases) {
        cubes::ident_matrice(m);
        cubes::rotation(m, std::int16_t(c.ax), std::int16_t(c.ay), std::int16_t(c.az));
        EXPECT_TRUE(exactly(m, c.expected)) << c.ax << " " << c.ay << " " << c.az;
    }
}

TEST_F(Rotation, TurnsAboutYBeforeX) {
    // (1, 0, 0) goes to (eps, 1, -eps); with x first it would go to (eps, 0, -1).
    const float eps = CosTable[90];
    cubes::rotation(m, 90, 90, 0);
    EXPECT_EQ(m[0][0], eps);
    EXPECT_EQ(m[0][1], 1.0f);
    EXPECT_EQ(m[0][2], -eps);
    EXPECT_EQ(m[0][3], 0.0f);
}

TEST_F(Rotation, ThirtyDegreesAboutAllThree) {
    const double c = std::sqrt(3.0) / 2, s = 0.5;
    // The product of the three for row vectors, y first, worked out by hand.
    const double expected[4][4] = {
        {c * c - s * s * s, c * s + s * s * c, -s * c, 0}, // 0.625, 0.6495, -0.4330
        {-c * s, c * c, s, 0},                             // -0.4330, 0.75, 0.5
        {s * c + c * s * s, s * s - c * c * s, c * c, 0},  // 0.6495, -0.125, 0.75
        {0, 0, 0, 1},
    };
    cubes::rotation(m, 30, 30, 30);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_NEAR(m[i][j], expected[i][j], 1e-6) << i << "," << j;
}

TEST_F(Rotation, ComposesOnTheRightOfTheGivenMatrix) {
    // A translation composed before the rotation is turned by it.
    const float eps = CosTable[90];
    cubes::translation(m, 1.0f, 0.0f, 0.0f);
    cubes::rotation(m, 0, 0, 90);
    EXPECT_TRUE(exactly(m, {{{eps, 1, 0, 0}, {-1, eps, 0, 0}, {0, 0, 1, 0}, {eps, 1, 0, 1}}}));
}

TEST_F(Rotation, AnglesOutsideATurnComeBackIntoIt) {
    struct {
        int outside, inside;
    } cases[] = {{360, 0},  {390, 30}, {-330, 30}, {-1, 359},
                 {-360, 0}, {750, 30}, {32767, 7}, {-32768, 352}};
    for (auto c : cases) {
        _mat4x4 a, b;
        cubes::ident_matrice(a);
        cubes::ident_matrice(b);
        auto d = std::int16_t(c.outside), r = std::int16_t(c.inside);
        cubes::rotation(a, d, d, d);
        cubes::rotation(b, r, r, r);
        Lines lb;
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) lb.l[i][j] = b[i][j];
        EXPECT_TRUE(exactly(a, lb)) << c.outside;
    }
}

} // namespace
