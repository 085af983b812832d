#include "tests/support/render.h"

#include <cstring>
#include <stdexcept>

#include "display/virtuel.h"
#include "geometry/cube.h"
#include "geometry/transformation.h"
#include "programs/cullcube/dessine_objet.h"
#include "programs/facecube/dessine_objet.h"
#include "programs/matrice_objet.h"
#include "programs/wirecube/dessine_objet.h"

namespace support {
namespace {

void compose(int angle) {
    using namespace cubes;
    precalc();
    matrice_objet(matrice, std::int16_t(angle));
}

} // namespace

std::vector<std::uint8_t> expected_image(const std::string& program, int angle) {
    using namespace cubes;
    std::vector<std::uint8_t> image(taille_ecran, 0);
    std::uint8_t* before = virtuel;
    virtuel = image.data();
    compose(angle);
    if (program == "wirecube") {
        static fil::_objet cube;
        fil::initialise_objet(&cube);
        transformation(&cube, matrice);
        wirecube::dessine_objet(&cube);
    } else if (program == "facecube" || program == "cullcube") {
        static plein::_objet cube;
        plein::initialise_objet(&cube);
        transformation(&cube, matrice);
        if (program == "facecube")
            facecube::dessine_objet(&cube);
        else
            cullcube::dessine_objet(&cube);
    } else {
        virtuel = before;
        throw std::invalid_argument("no program named " + program);
    }
    virtuel = before;
    return image;
}

} // namespace support
