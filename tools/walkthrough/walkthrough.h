// One frame followed through the pipeline, stage by stage, with the programs' own code: each
// stage fills its fields of the page and writes its pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/objet.h"
#include "tools/walkthrough/page.h"

namespace walkthrough {

struct Frame {
    std::int16_t angle;
    cubes::plein::_objet solid; // facecube's and cullcube's cube, transformed at the angle
    cubes::fil::_objet wire;    // wirecube's
    std::string pictures;       // the folder the pictures go to
    std::string link;           // the same folder as the page links it
    Fields fields;
};

// Sets up the tables and the two cubes at the angle, as the frame loop has them before drawing.
void prepare(Frame& f, std::int16_t angle);

void model(Frame& f);
void object_matrix(Frame& f);
void projection(Frame& f);
void line_walk(Frame& f);
void polygon_fill(Frame& f);
void fixed_order(Frame& f);
void culling(Frame& f);

// The off-screen frame cleared, and a copy of what it holds.
void clear_frame();
std::vector<std::uint8_t> frame_copy();
// The faces whose corners run clockwise on the screen at this frame: those cullcube fills.
std::vector<bool> facing(const Frame& f);
// Twice the signed area of the face's first three corners, as cullcube reckons it.
std::int16_t signed_area(const Frame& f, int face, std::int16_t* p1, std::int16_t* p2);

// Stops the program: the walkthrough and the code it shows no longer agree.
[[noreturn]] void disagree(const std::string& what);

std::string point(int x, int y);

} // namespace walkthrough
