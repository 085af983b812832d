// The retrace wait against a scripted status port.
#include <gtest/gtest.h>

#include <vector>

#include "display/ecran.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace {

std::vector<std::uint8_t> reponses;
std::size_t lues = 0;
std::vector<std::uint16_t> ports;

std::uint8_t port_scripte(std::uint16_t port) {
    ports.push_back(port);
    return reponses[lues++];
}
void rien(std::uint16_t) {}
bool jamais() { return false; }

struct Cas {
    std::vector<std::uint8_t> reponses;
    std::size_t lectures;
};

class AttenteVbl : public testing::TestWithParam<Cas> {};

TEST_P(AttenteVbl, ReadsPort3DAUntilBit3IsSet) {
    reponses = GetParam().reponses;
    lues = 0;
    ports.clear();
    auto avant = pc::install_machine({&rien, &port_scripte, &jamais});
    cubes::attente_vbl();
    pc::install_machine(avant);
    EXPECT_EQ(lues, GetParam().lectures);
    EXPECT_EQ(ports, std::vector<std::uint16_t>(GetParam().lectures, 0x3DA));
}

INSTANTIATE_TEST_SUITE_P(Cas, AttenteVbl,
                         testing::Values(Cas{{0x08}, 1}, // already in the retrace: back at once
                                         Cas{{0xFF}, 1}, // other bits do not matter
                                         Cas{{0x00, 0x01, 0xF7, 0x09},
                                             4}, // only bit 3 ends the wait
                                         Cas{{0x00, 0x00, 0x08, 0x08}, 3}));

} // namespace
