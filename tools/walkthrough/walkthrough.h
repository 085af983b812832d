// One frame followed through the pipeline, stage by stage, with the programs' own code: each
// stage fills its fields of the page and writes its pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/objet.h"
#include "tools/walkthrough/page.h"

namespace walkthrough {

inline constexpr int face_count = 6;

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

void frame_memory(Frame& f);
void model(Frame& f);
void object_matrix(Frame& f);
void projection(Frame& f);
void line_walk(Frame& f);
void polygon_fill(Frame& f);
void fixed_order(Frame& f);
void culling(Frame& f);
void present(Frame& f);

// The off-screen frame cleared, and a copy of what it holds.
void clear_frame();
std::vector<std::uint8_t> frame_copy();

// The solid cube's number for a corner of wirecube's model: the page numbers the vertices one
// way throughout.
int solid_number(int wire_vertex);

// The faces whose corners run clockwise on the screen at this frame: those cullcube fills.
std::vector<bool> facing(const Frame& f);
// Twice the signed area of the face's first three corners, told as cullcube reckons it.
std::int16_t signed_area(const Frame& f, int face, std::int16_t* p1, std::int16_t* p2);

// One step of a line walk: the pixel written, then the error term once the shorter axis's
// difference is added, whether that passed the threshold (a move along the shorter axis too),
// and the error term after.
struct Step {
    int x, y;
    int error;
    bool across;
    int error_after;
};

struct Walk {
    bool x_major;
    int along, across; // the differences along the longer and the shorter axis
    std::vector<Step> steps;
};

// The walk of line(), told step by step; the line walk stage checks it against the pixels
// line() writes.
Walk walk(int x1, int y1, int x2, int y2);

// A face's span table as the filler leaves it: rows top up to bottom (not filled), each row's
// left end (filled) and right end (not filled).
struct Spans {
    int top, bottom;
    std::vector<std::pair<int, int>> rows;
};

// Fills the face alone into a cleared frame and reads the filler's table; checks that the
// pixels filled are exactly the half-open spans.
Spans spans_of(const Frame& f, int face);

// facecube's six faces filled one after another: what each fills alone, what it takes from
// each face filled before it, and what shows of it in facecube's and cullcube's frames.
struct Order {
    long filled[face_count] = {};
    long took[face_count][face_count] = {}; // took[f][g]: pixels of face g that face f filled over
    long showing_facecube[face_count] = {};
    long showing_cullcube[face_count] = {};
    std::vector<std::vector<std::uint8_t>> after; // the frame after each face
};
Order fill_order(Frame& f);

// The numbers the lab shows, at one angle or (angle -1) at every angle of the turn, as JSON.
std::string numbers(int angle);

// Stops the program: the walkthrough and the code it shows no longer agree.
[[noreturn]] void disagree(const std::string& what);

std::string point(int x, int y);

} // namespace walkthrough
