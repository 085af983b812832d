#include "geometry/cube.h"

namespace cubes {

namespace plein {

const _3D Cube[8] = {
    {-1.0f, -1.0f, -1.0f}, {-1.0f, 1.0f, -1.0f}, {1.0f, 1.0f, -1.0f}, {1.0f, -1.0f, -1.0f},
    {-1.0f, -1.0f, 1.0f},  {-1.0f, 1.0f, 1.0f},  {1.0f, 1.0f, 1.0f},  {1.0f, -1.0f, 1.0f},
};

// (b - a) x (c - b) points out of the cube for every face: the facing test relies on it.
const _quad faces[6] = {
    {0, 1, 2, 3}, // z = -1
    {7, 6, 5, 4}, // z = +1
    {4, 5, 1, 0}, // x = -1
    {6, 7, 3, 2}, // x = +1
    {3, 7, 4, 0}, // y = -1
    {5, 6, 2, 1}, // y = +1
};

void initialise_objet(_objet* objet) {
    objet->nbsommet = 8;
    objet->nbpolygone = 6;
    for (std::int16_t i = 0; i < objet->nbsommet; i++) objet->sommet[i].local = Cube[i];
    for (std::int16_t i = 0; i < objet->nbpolygone; i++) objet->poly[i] = faces[i];
}

} // namespace plein

namespace fil {

const _3D Cube[8] = {
    {1.0f, 1.0f, 1.0f},  {-1.0f, 1.0f, 1.0f},  {-1.0f, -1.0f, 1.0f},  {1.0f, -1.0f, 1.0f},
    {1.0f, 1.0f, -1.0f}, {-1.0f, 1.0f, -1.0f}, {-1.0f, -1.0f, -1.0f}, {1.0f, -1.0f, -1.0f},
};

// The square at z = +1, the square at z = -1, and the four edges joining them.
const _2D Ligne[12] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7},
};

void initialise_objet(_objet* objet) {
    objet->nbsommet = 8;
    objet->nbligne = 12;
    for (std::int16_t i = 0; i < objet->nbsommet; i++) objet->sommet[i].local = Cube[i];
    for (std::int16_t i = 0; i < objet->nbligne; i++) objet->ligne[i] = Ligne[i];
}

} // namespace fil

} // namespace cubes
