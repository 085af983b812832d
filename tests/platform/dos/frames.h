// One full turn of a program as the Linux build records it, and how two recordings differ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mode13h.h"

namespace dos_test {

inline constexpr std::size_t frame_bytes = pc::mode13h_size;
inline constexpr int turn = 360;

// The 360 raw frames the program at this path records headless and unpaced; empty on failure.
std::vector<std::uint8_t> linux_turn(const std::string& program);

// Empty when every frame of the recording is the program's golden frame (frame k at angle
// k mod 360, from tests/golden/<program>.sha256); else which differ.
std::string golden_difference(const std::string& program, const std::vector<std::uint8_t>& seen);

// Empty when the two recordings hold the same frames; else how many frames differ, the first of
// them, and the frame counts.
std::string difference(const std::vector<std::uint8_t>& expected,
                       const std::vector<std::uint8_t>& seen);

} // namespace dos_test
