// Reading a fuzz input as the values a target needs; past its end every value reads as zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct Entree {
    const std::uint8_t* p;
    std::size_t reste;
    template <typename T> T lit() {
        T v{};
        std::size_t n = reste < sizeof v ? reste : sizeof v;
        std::memcpy(&v, p, n);
        p += n;
        reste -= n;
        return v;
    }
};
