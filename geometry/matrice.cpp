#include "geometry/matrice.h"

#include <cmath>
#include <cstring>

namespace cubes {

float SinTable[360];
float CosTable[360];
_mat4x4 matrice;
_mat4x4 mat1;
_mat4x4 mat2;

void precalc() {
    const double pi = 3.141592653589793;
    for (std::int16_t angle = 0; angle < 360; angle++) {
        double argument = (double(angle) * pi) / double(180.0f);
        SinTable[angle] = float(std::sin(argument));
        CosTable[angle] = float(std::cos(argument));
    }
}

void copie_matrice(ligne_matrice* source, ligne_matrice* dest) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) dest[i][j] = source[i][j];
}

// Each element is its four products added in order in double precision, rounded once. The
// factors are widened once each rather than once per product: dest is neither factor, so
// nothing read is written meanwhile, and the compiler may then form two elements of a row at a
// time, each with the same operations as alone.
void mult_matrice(ligne_matrice* m1, ligne_matrice* m2, ligne_matrice* dest) {
    double b[4][4];
    for (int k = 0; k < 4; k++)
        for (int j = 0; j < 4; j++) b[k][j] = double(m2[k][j]);
    for (int i = 0; i < 4; i++) {
        double a0 = double(m1[i][0]), a1 = double(m1[i][1]), a2 = double(m1[i][2]),
               a3 = double(m1[i][3]);
        for (int j = 0; j < 4; j++)
            dest[i][j] = float(a0 * b[0][j] + a1 * b[1][j] + a2 * b[2][j] + a3 * b[3][j]);
    }
}

void ident_matrice(ligne_matrice* m) {
    std::memset(m, 0, sizeof(_mat4x4));
    m[0][0] = 1.0f;
    m[1][1] = 1.0f;
    m[2][2] = 1.0f;
    m[3][3] = 1.0f;
}

void echelle(ligne_matrice* m, float ex, float ey, float ez) {
    _mat4x4 emat;
    ident_matrice(emat);
    emat[0][0] = ex;
    emat[1][1] = ey;
    emat[2][2] = ez;
    mult_matrice(m, emat, mat1);
    copie_matrice(mat1, m);
}

void translation(ligne_matrice* m, float tx, float ty, float tz) {
    _mat4x4 tmat;
    ident_matrice(tmat);
    tmat[3][0] = tx;
    tmat[3][1] = ty;
    tmat[3][2] = tz;
    mult_matrice(m, tmat, mat1);
    copie_matrice(mat1, m);
}

namespace {
// The tables have one entry per whole degree; other angles come back into 0..359 first.
std::int16_t degres(std::int16_t a) {
    if (a >= 0 && a < 360) return a;
    int r = a % 360;
    return std::int16_t(r < 0 ? r + 360 : r);
}
} // namespace

void rotation(ligne_matrice* m, std::int16_t ax, std::int16_t ay, std::int16_t az) {
    _mat4x4 xmat, ymat, zmat;
    ax = degres(ax);
    ay = degres(ay);
    az = degres(az);
    ident_matrice(xmat);
    ident_matrice(ymat);
    ident_matrice(zmat);

    xmat[1][1] = CosTable[ax];
    xmat[1][2] = SinTable[ax];
    xmat[2][1] = -SinTable[ax];
    xmat[2][2] = CosTable[ax];

    ymat[0][0] = CosTable[ay];
    ymat[0][2] = -SinTable[ay];
    ymat[2][0] = SinTable[ay];
    ymat[2][2] = CosTable[ay];

    zmat[0][0] = CosTable[az];
    zmat[0][1] = SinTable[az];
    zmat[1][0] = -SinTable[az];
    zmat[1][1] = CosTable[az];

    mult_matrice(m, ymat, mat1);
    mult_matrice(mat1, xmat, mat2);
    mult_matrice(mat2, zmat, m);
}

} // namespace cubes
