// The frame a program presents at a given angle, drawn in-process with the program's own
// drawing: what a recording or a screen must show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace support {

// programme: wirecube, facecube or cullcube; angle in whole degrees 0..359.
std::vector<std::uint8_t> expected_image(const std::string& program, int angle);

} // namespace support
