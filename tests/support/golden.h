// The golden frames: the SHA-256 of every frame of one full turn of each program, kept in
// tests/golden/<program>.sha256 and checked once against an independent model of the programs.
// Every build on every machine must present these frames, whatever drew them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace support {

// SHA-256 of n bytes, as 64 lowercase hex digits.
std::string sha256(const std::uint8_t* bytes, std::size_t n);

// The 360 digests of a program (wirecube, facecube, cullcube), angle 0 first.
const std::vector<std::string>& golden_digests(const std::string& program);

// Whether one 64000-byte frame is the program's frame at an angle (0..359).
testing::AssertionResult is_golden(const std::string& program, int angle,
                                   const std::uint8_t* frame);

// Whether a raw recording (64000 bytes a frame, frame k at angle k mod 360) holds at least one
// frame, only whole frames, and every one of them golden. On failure it names the frames that
// differ.
testing::AssertionResult check_golden(const std::string& program, const std::uint8_t* bytes,
                                      std::size_t n);
inline testing::AssertionResult check_golden(const std::string& program,
                                             const std::vector<std::uint8_t>& raw) {
    return check_golden(program, raw.data(), raw.size());
}

// The frame of a program at an angle, for a test that must compare pictures rather than digests
// (a screen, a terminal, a decoded PNG or GIF): drawn in this process with the programs' own
// drawing code, and held to its golden digest first, so that a fault in that code fails the
// test rather than moving both sides alike.
std::vector<std::uint8_t> golden_frame(const std::string& program, int angle);

} // namespace support
