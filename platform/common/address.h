// The settings a page's address gives: its query, name=value pairs between '&', as a form
// encodes them ('+' for a space, %HH for any byte), as a source for the settings parser.
#pragma once

#include <cstddef>

#include "platform/common/settings.h"

namespace pc {

// The query's pairs, decoded where they lie.
struct Address {
    static constexpr std::size_t most_pairs = 512;
    Given pairs[most_pairs];
    std::size_t count = 0;
    bool too_many = false; // more pairs than most_pairs: the rest were not read
};

// Decodes query (size bytes, a leading '?' skipped) in place into address. Empty pairs are
// passed over; a pair without '=' has an empty value; a '%' not followed by two hexadecimal
// digits stays as it is.
void decode_address(char* query, std::size_t size, Address& address);

// The pairs as the parser reads them.
Source address_source(Address& address);

} // namespace pc
