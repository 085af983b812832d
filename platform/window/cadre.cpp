#include "platform/window/cadre.h"

#include <algorithm>

namespace pc {
namespace {

// 320x200 shown at 4:3 is 320x240; in square pixels it stays 320x200.
int hauteur_unite(Aspect aspect) {
    return aspect == Aspect::crt_4_3 ? 240 : 200;
}

} // namespace

Cadre taille_initiale(Aspect aspect, int largeur_bureau, int hauteur_bureau) {
    int h = hauteur_unite(aspect);
    // Whole numbers throughout: 80 % of a size is its four fifths, rounded down.
    long utile_l = long(std::max(largeur_bureau, 0)) * 4 / 5;
    long utile_h = long(std::max(hauteur_bureau, 0)) * 4 / 5;
    long k = std::max(1L, std::min(utile_l / 320, utile_h / h));
    return {0, 0, int(320 * k), int(h * k)};
}

Cadre cadre_image(Aspect aspect, int largeur, int hauteur) {
    long l = std::max(largeur, 0), h = std::max(hauteur, 0);
    long ul = 320, uh = hauteur_unite(aspect);
    long il, ih;
    if (l * uh > h * ul) { // wider than the picture: bars left and right
        ih = h;
        il = h * ul / uh;
    } else {
        il = l;
        ih = l * uh / ul;
    }
    return {int((l - il) / 2), int((h - ih) / 2), int(il), int(ih)};
}

} // namespace pc
