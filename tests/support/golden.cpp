#include "tests/support/golden.h"

#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "tests/support/render.h"

namespace support {
namespace {

constexpr std::size_t frame_size = 64000;

// FIPS 180-4, section 6.2.
constexpr std::array<std::uint32_t, 64> k = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void compress(std::array<std::uint32_t, 8>& h, const std::uint8_t* block) {
    std::uint32_t w[64];
    for (int t = 0; t < 16; ++t)
        w[t] = std::uint32_t(block[4 * t]) << 24 | std::uint32_t(block[4 * t + 1]) << 16 |
               std::uint32_t(block[4 * t + 2]) << 8 | std::uint32_t(block[4 * t + 3]);
    for (int t = 16; t < 64; ++t) {
        std::uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        std::uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int t = 0; t < 64; ++t) {
        std::uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                           k[std::size_t(t)] + w[t];
        std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        hh = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
}

std::string golden_path(const std::string& program) {
    return std::string(CUBES_SOURCE_DIR) + "/tests/golden/" + program + ".sha256";
}

} // namespace

std::string sha256(const std::uint8_t* bytes, std::size_t n) {
    std::array<std::uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::size_t whole = n / 64 * 64;
    for (std::size_t i = 0; i < whole; i += 64) compress(h, bytes + i);
    // The rest, a 1 bit, zeros, and the length in bits in the last 8 bytes of the last block.
    std::uint8_t tail[128] = {};
    std::size_t rest = n - whole;
    if (rest) std::memcpy(tail, bytes + whole, rest);
    tail[rest] = 0x80;
    std::size_t tail_size = rest + 1 + 8 <= 64 ? 64 : 128;
    std::uint64_t bits = std::uint64_t(n) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tail_size - 1 - std::size_t(i)] = std::uint8_t(bits >> (8 * i));
    for (std::size_t i = 0; i < tail_size; i += 64) compress(h, tail + i);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (std::uint32_t word : h)
        for (int shift = 28; shift >= 0; shift -= 4) out += hex[(word >> shift) & 0xF];
    return out;
}

const std::vector<std::string>& golden_digests(const std::string& program) {
    static std::map<std::string, std::vector<std::string>> read;
    auto found = read.find(program);
    if (found != read.end()) return found->second;
    std::ifstream in(golden_path(program));
    if (!in) throw std::invalid_argument("no golden digests at " + golden_path(program));
    std::vector<std::string> digests;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') digests.push_back(line);
    if (digests.size() != 360)
        throw std::runtime_error(golden_path(program) + ": " + std::to_string(digests.size()) +
                                 " digests, not 360");
    return read[program] = std::move(digests);
}

testing::AssertionResult is_golden(const std::string& program, int angle,
                                   const std::uint8_t* frame) {
    const std::string& expected = golden_digests(program).at(std::size_t(angle));
    std::string digest = sha256(frame, frame_size);
    if (digest == expected) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << program << " at angle " << angle << " is not its golden frame (" << digest
           << ", golden " << expected << ")";
}

testing::AssertionResult check_golden(const std::string& program, const std::uint8_t* bytes,
                                      std::size_t n) {
    if (n == 0) return testing::AssertionFailure() << "no frame";
    if (n % frame_size != 0)
        return testing::AssertionFailure() << n << " bytes: a partial frame at the end";
    const auto& digests = golden_digests(program);
    std::size_t frames = n / frame_size, wrong = 0;
    std::ostringstream which;
    for (std::size_t f = 0; f < frames; ++f)
        if (sha256(bytes + f * frame_size, frame_size) != digests[f % 360]) {
            if (wrong < 8) which << (wrong ? ", " : "") << f;
            ++wrong;
        }
    if (!wrong) return testing::AssertionSuccess();
    return testing::AssertionFailure() << program << ": " << wrong << " of " << frames
                                       << " frames differ from the golden ones: frame "
                                       << which.str() << (wrong > 8 ? ", ..." : "");
}

std::vector<std::uint8_t> golden_frame(const std::string& program, int angle) {
    auto frame = expected_image(program, angle);
    EXPECT_TRUE(is_golden(program, angle, frame.data())) << "drawn in the test's own process";
    return frame;
}

} // namespace support
