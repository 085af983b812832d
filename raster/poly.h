// Scan-line polygon filler: one span per frame row, filled half-open.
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

void hline(std::int16_t x1, std::int16_t x2, std::int16_t y, std::uint8_t coul);
void Swap(float& x, float& y);
void scan(float x1, float y1, float x2, float y2);
void dessine_poly(_2D* listesommet, std::int16_t nbcotes, std::uint8_t coul);

} // namespace cubes
