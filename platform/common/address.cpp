#include "platform/common/address.h"

namespace pc {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes from..end to out, which may be from itself: the decoded text is never longer.
std::size_t decode(const char* from, const char* end, char* out) {
    std::size_t n = 0;
    while (from < end) {
        if (*from == '+') {
            out[n++] = ' ';
            ++from;
        } else if (*from == '%' && end - from >= 3 && hex_value(from[1]) >= 0 &&
                   hex_value(from[2]) >= 0) {
            out[n++] = char(hex_value(from[1]) * 16 + hex_value(from[2]));
            from += 3;
        } else {
            out[n++] = *from++;
        }
    }
    return n;
}

bool address_at(void* context, std::size_t i, Given& given) {
    Address& address = *static_cast<Address*>(context);
    if (i >= address.count) return false;
    given = address.pairs[i];
    return true;
}

} // namespace

void decode_address(char* query, std::size_t size, Address& address) {
    address.count = 0;
    address.too_many = false;
    const char* end = query + size;
    const char* p = query;
    if (p < end && *p == '?') ++p;
    char* out = query;
    while (p < end) {
        const char* pair_end = p;
        while (pair_end < end && *pair_end != '&') ++pair_end;
        if (pair_end != p) {
            if (address.count == Address::most_pairs) {
                address.too_many = true;
                return;
            }
            const char* equals = p;
            while (equals < pair_end && *equals != '=') ++equals;
            Given& g = address.pairs[address.count++];
            g.name = out;
            g.name_size = decode(p, equals, out);
            out += g.name_size;
            g.value = out;
            g.value_size = equals < pair_end ? decode(equals + 1, pair_end, out) : 0;
            out += g.value_size;
        }
        p = pair_end < end ? pair_end + 1 : end;
    }
}

Source address_source(Address& address) { return {&address_at, &address}; }

} // namespace pc
