// The records of the geometry core: screen points, space points, vertices, faces, matrices.
#pragma once

#include <cstdint>

namespace cubes {

// A screen point in pixels (origin top left, y downwards); in the wireframe form also an edge,
// x and y being the indices of its two vertices.
struct _2D {
    std::int16_t x, y;
};

// A point in model or world space.
struct _3D {
    float x, y, z;
};

// One vertex: model coordinates, coordinates after the object matrix, projected position.
struct _sommet {
    _3D local;
    _3D monde;
    _2D ecran;
};

// One face of the solid programs: four vertex indices, corners in order around the face.
struct _quad {
    std::int16_t a, b, c, d;
};

// Indexed [row][column], applied to row vectors (x, y, z, 1) on its left; translation in row 3.
// Passed around as the address of its first row.
using _mat4x4 = float[4][4];
using ligne_matrice = float[4];

// Capacity of an object record, in vertices and in faces or edges.
inline constexpr int capacite_objet = 100;

} // namespace cubes
