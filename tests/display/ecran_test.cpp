// The retrace wait against a scripted status port.
#include <gtest/gtest.h>

#include <vector>

#include "display/ecran.h"
#include "platform/linux/machine.h"
#include "platform/pc.h"

namespace {

std::vector<std::uint8_t> answers;
std::size_t reads = 0;
std::vector<std::uint16_t> ports;

std::uint8_t scripted_port(std::uint16_t port) {
    ports.push_back(port);
    return answers[reads++];
}
void nothing(std::uint16_t) {}
bool never() { return false; }

struct Case {
    std::vector<std::uint8_t> answers;
    std::size_t readings;
};

class RetraceWait : public testing::TestWithParam<Case> {};

TEST_P(RetraceWait, ReadsPort3DAUntilBit3IsSet) {
    answers = GetParam().answers;
    reads = 0;
    ports.clear();
    auto before = pc::install_machine({&nothing, &scripted_port, &never});
    cubes::attente_vbl();
    pc::install_machine(before);
    EXPECT_EQ(reads, GetParam().readings);
    EXPECT_EQ(ports, std::vector<std::uint16_t>(GetParam().readings, 0x3DA));
}

INSTANTIATE_TEST_SUITE_P(Case, RetraceWait,
                         testing::Values(Case{{0x08}, 1}, // already in the retrace: back at once
                                         Case{{0xFF}, 1}, // other bits do not matter
                                         Case{{0x00, 0x01, 0xF7, 0x09},
                                              4}, // only bit 3 ends the wait
                                         Case{{0x00, 0x00, 0x08, 0x08}, 3}));

} // namespace
