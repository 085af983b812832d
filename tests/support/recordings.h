// Whether a recording left by a run is whole: every frame the program's golden frame at its angle.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/images.h"

namespace support {

// A raw recording: whole frames only, the k-th at angle k.
inline testing::AssertionResult whole_raw(const std::string& program,
                                          const std::vector<std::uint8_t>& raw) {
    return check_golden(program, raw);
}

// A GIF recorded at 70.086 Hz, which keeps every second frame: GIF frame i is frame 2i.
inline testing::AssertionResult whole_gif(const std::string& program, const std::string& path) {
    Gif g = read_gif(path);
    if (!g.error.empty()) return testing::AssertionFailure() << path << ": " << g.error;
    if (g.images.empty()) return testing::AssertionFailure() << path << ": no frame";
    for (std::size_t i = 0; i < g.images.size(); i++) {
        auto indices = golden_frame(program, int(2 * i % 360));
        if (!(g.images[i].screen == in_colours(indices.data())))
            return testing::AssertionFailure() << path << ": GIF frame " << i << " differs";
    }
    return testing::AssertionSuccess();
}

} // namespace support
