// Reading a fuzz input as the values a target needs; past its end every value reads as zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct Input {
    const std::uint8_t* p;
    std::size_t rest;
    template <typename T> T read_text() {
        T v{};
        std::size_t n = rest < sizeof v ? rest : sizeof v;
        std::memcpy(&v, p, n);
        p += n;
        rest -= n;
        return v;
    }
};
