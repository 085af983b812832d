// Scan-line polygon filler: one span per frame row, filled half-open. dessine_poly and the path
// every face of the cube takes are in poly.cpp; hline, Swap and scan, with the polygons that path
// does not take, in hors_cadre.cpp.
#pragma once

#include <cstdint>

#include "geometry/types.h"

namespace cubes {

struct TScan {
    std::int32_t gauche; // left end, filled
    std::int32_t droite; // right end, not filled
};

extern TScan scanline[200];
extern std::uint16_t miny;
extern std::uint16_t maxy;

// Columns x1 up to x2 (not filled) of row y, cut to the frame.
void hline(std::int16_t x1, std::int16_t x2, std::int16_t y, std::uint8_t coul);
void Swap(float& x, float& y);
// One edge, its ends in any order and anywhere, folded into the span table edge by edge: each
// row it crosses widened to the edge's truncated x on the row below, miny and maxy to its rows
// in the table.
void scan(float x1, float y1, float x2, float y2);
void dessine_poly(_2D* listesommet, std::int16_t nbcotes, std::uint8_t coul);

} // namespace cubes
