#include "geometry/transformation.h"

#include <cmath>
#include <limits>

namespace cubes {
namespace {

// Truncation toward zero into a screen coordinate; beyond the 16-bit range it saturates, and a
// NaN, which has no side to saturate to, lands at 0.
std::int16_t coordonnee(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 32767.0) return std::numeric_limits<std::int16_t>::max();
    if (v <= -32768.0) return std::numeric_limits<std::int16_t>::min();
    return std::int16_t(v);
}

// The matrix's elements are widened once for all the vertices: the matrix is not part of the
// object, so nothing stored into a vertex changes them.
template <typename Objet> void transforme(Objet* objet, ligne_matrice* m) {
    double c[4][3];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++) c[i][j] = double(m[i][j]);
    for (std::int16_t v = 0; v < objet->nbsommet && v < capacite_objet; v++) {
        _sommet& s = objet->sommet[v];
        double x = s.local.x, y = s.local.y, z = s.local.z;
        s.monde.x = float(((x * c[0][0] + y * c[1][0]) + z * c[2][0]) + c[3][0]);
        s.monde.y = float(((x * c[0][1] + y * c[1][1]) + z * c[2][1]) + c[3][1]);
        s.monde.z = float(((x * c[0][2] + y * c[1][2]) + z * c[2][2]) + c[3][2]);
        projection(&s);
    }
}

} // namespace

void projection(_sommet* sommet) {
    if (sommet->monde.z == 0.0f) sommet->monde.z = 1.0f;
    double k = double(200.0f) / double(sommet->monde.z);
    sommet->ecran.x = coordonnee(double(sommet->monde.x) * k + double(160.0f));
    sommet->ecran.y = coordonnee(double(sommet->monde.y) * k + double(100.0f));
}

void transformation(plein::_objet* objet, ligne_matrice* m) { transforme(objet, m); }

void transformation(fil::_objet* objet, ligne_matrice* m) { transforme(objet, m); }

} // namespace cubes
