// The frame a program presents at a given angle, drawn in-process with the program's own
// drawing: what a recording or a screen must show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace essai {

// programme: wirecube, facecube or cullcube; angle in whole degrees 0..359.
std::vector<std::uint8_t> image_attendue(const std::string& programme, int angle);

} // namespace essai
