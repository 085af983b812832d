// How the terminal display turns a frame into characters: where the picture sits, which colour
// each half cell takes, and the fewest bytes that bring the screen from one picture to the next.
// Pure functions, so they are tested without a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/palette.h"
#include "platform/common/settings.h"

namespace pc::terminal {

// What a cell is drawn with. Half blocks show two picture rows a cell but are UTF-8, which a
// terminal in any other charset shows as two or three wrong characters; a space in a background
// colour shows one picture row a cell, on every terminal.
enum class Glyphs { half_blocks, spaces };

// Where the picture sits on a terminal of columns x rows cells; all counts in cells, from 0.
struct Layout {
    int columns = 0, rows = 0;
    int width = 0, height = 0;
    int left = 0, top = 0;
    Glyphs glyphs = Glyphs::half_blocks;
};

// The largest picture that fits at the aspect, up to four cell widths a pixel, centred; a cell
// is twice as tall as it is wide.
Layout terminal_layout(int columns, int rows, Aspect aspect);

enum class ColourDepth { xterm_256, true_colour };

// The xterm colour nearest to c, among the entries 16 to 255 whose values every xterm-like
// terminal agrees on (0 to 15 follow the user's theme).
std::uint8_t nearest_xterm(Colour c);

// The terminal colour of every palette index: 0xRRGGBB, or an xterm index.
std::array<std::uint32_t, 256> terminal_colours(ColourDepth depth);

// One character cell: the colours of its upper and lower picture row (the same one twice when
// drawn with spaces).
struct Cell {
    std::uint32_t top, bottom;
    bool operator==(const Cell&) const = default;
};

// The 320x200 frame onto the picture's width x height cells. Reducing, each half cell (each
// cell, with spaces) takes the commonest colour of its area other than the background;
// enlarging, the nearest pixel.
void sample(const std::uint8_t* image, const Layout& layout,
            const std::array<std::uint32_t, 256>& colours, std::vector<Cell>& cells);

// The colours in force on the terminal, carried from one update to the next; -1: not one of
// ours (the terminal's default, or unknown).
struct Pen {
    std::int64_t foreground = -1, background = -1;
};

// Appends to output the bytes that turn the screen showing before into one showing after, both
// laid out by layout. An empty before stands for a screen whose content is unknown: it is
// cleared and the whole picture written. Nothing is appended when nothing changed.
void encode_update(const std::vector<Cell>& before, const std::vector<Cell>& after,
                   const Layout& layout, ColourDepth depth, Pen& pen, std::string& output);

} // namespace pc::terminal
