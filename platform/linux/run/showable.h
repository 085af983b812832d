// The Linux machine's messages are std::strings: outside text shown in them as every machine
// shows it (platform/common/text.h), as strings.
#pragma once

#include <string>

namespace pc {

// Outside text (paths, environment values, the program's name) to be shown between quotes:
// printable ASCII kept, anything else escaped as \xHH; beyond any path's length, shortened in
// its middle.
std::string showable(const std::string& text);

// A whole message, its outside parts already shown: any control character left is escaped, and
// nothing else is touched.
std::string without_controls(const std::string& line);

} // namespace pc
