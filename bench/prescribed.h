// The work each program's algorithms prescribe for a frame, whoever does it: the clear and the
// present of the whole frame, a reset of the 200 rows of the span table for every polygon, and
// the pixels written, overdraw included: the rows of every span the filler fills, the pixels of
// every line. Taken from the programs' own drawing over a turn, and replayed as plain stores.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

inline constexpr int turn = 360;
inline const char* const programs[] = {"wirecube", "facecube", "cullcube"};

// The index of the program of that name in programs, or -1.
inline int program_named(const std::string& name) {
    for (int p = 0; p < 3; p++)
        if (name == programs[p]) return p;
    return -1;
}

struct Span {
    std::uint16_t offset, length;
    std::uint8_t colour;
};

struct Prescribed {
    std::vector<Span> spans[turn];
    std::vector<std::uint16_t> pixels[turn]; // line pixels, one store each
    std::uint8_t line_colour = 31;
    int resets[turn] = {};
    double stores = 0; // pixels a frame, over the turn
};

// The program's work over a turn (0 wirecube, 1 facecube, 2 cullcube), gathered once.
const Prescribed& prescribed(int program);

// The frame of the turn's angle, replayed into the frame at virtuel and presented to
// destination.
void replay(const Prescribed& w, int angle, std::uint8_t* destination);

// --prescribed PROGRAM FRAMES: replays PROGRAM's prescribed work for FRAMES frames, the angle
// turning as in the program, presented to memory of the process's own; prints "preparation S"
// on standard output, the processor seconds spent gathering the work before the first frame.
int prescribed_mode(int argc, char** argv);

} // namespace bench
