// The frame of a program at a given angle, drawn in-process with the program's own drawing.
// It judges nothing by itself: the golden digests (golden.h) do, and golden_frame holds these
// frames to them before a test compares pictures with them. Used directly only where a test
// needs pictures as material (frames for the recorders, the terminal encoder and the scaler).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace support {

// program: wirecube, facecube or cullcube; angle in whole degrees 0..359.
std::vector<std::uint8_t> expected_image(const std::string& program, int angle);

} // namespace support
