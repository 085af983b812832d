// Messages built in fixed buffers, and text from outside the program (paths, settings' values, a
// page's address, the program's name) shown in them so that it can neither drive the user's
// terminal nor break the message's one line. No allocation: every machine, DOS included, builds
// its messages here.
#pragma once

#include <cstddef>

namespace pc {

enum class Showing {
    // Between quotes: printable ASCII kept; the quote, the backslash (which begins an escape)
    // and anything else as \xHH.
    quoted,
    // The same, but the backslash, DOS's path separator, kept as it is.
    quoted_dos,
    // In a message whose outside parts are already shown: control characters as \xHH, nothing
    // else touched.
    controls,
};

// How many characters text takes when shown whole.
std::size_t shown_width(const char* text, std::size_t size, Showing how);

// Text shown into out, at most room - 1 characters and a terminating NUL. Text too wide for
// that is shortened in its middle, its beginning and end kept around "...", since what is wrong
// with a path or a value is as often at its end as at its start; no escape is ever cut in two.
// Returns the characters written.
std::size_t show(char* out, std::size_t room, const char* text, std::size_t size, Showing how);

// A piece of a message: words of the program's own, or text from outside to be shown.
struct Piece {
    const char* text;
    std::size_t size;
    bool outside;
};

// Words of the program's own, NUL-terminated.
Piece words(const char* text);
// Outside text of that size (it may hold NUL bytes).
Piece outside(const char* text, std::size_t size);
// Outside text, NUL-terminated.
Piece outside(const char* text);

// The pieces one after another into out (room bytes, NUL included). When the whole does not
// fit, only the outside pieces are shortened, so that the message keeps its own words, the cause
// above all; the room left is shared among them. At most eight pieces. Returns the characters
// written.
std::size_t compose(char* out, std::size_t room, const Piece* pieces, std::size_t count,
                    Showing how);

// A whole number in decimal into out (at least 21 bytes), NUL-terminated; returns the digits
// written.
std::size_t decimal_digits(char* out, std::size_t n);

} // namespace pc
