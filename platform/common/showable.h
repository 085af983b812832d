// Text from outside the program (paths, environment values, its own name) as a message may show
// it: printable ASCII kept, anything else escaped as \xHH, so that it can neither drive the
// user's terminal nor break the message's one line.
#pragma once

#include <string>

namespace pc {

// Backslashes and quotes escaped too, so that the text can be shown between quotes.
std::string showable(const std::string& text);

// A whole message, its outside parts already shown: any control character left is escaped, and
// nothing else is touched.
std::string without_controls(const std::string& line);

} // namespace pc
