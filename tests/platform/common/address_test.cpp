// A page's address as the settings' source: its query split into pairs and decoded as a form
// encodes it, every byte kept, NUL included, so that the parser judges what was given.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/common/address.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs decoded(std::string query) {
    static pc::Address address;
    pc::decode_address(query.data(), query.size(), address);
    EXPECT_FALSE(address.too_many);
    Pairs pairs;
    pc::Source source = pc::address_source(address);
    pc::Given g;
    for (std::size_t i = 0; source.at(source.context, i, g); ++i)
        pairs.push_back({std::string(g.name, g.name_size), std::string(g.value, g.value_size)});
    EXPECT_EQ(pairs.size(), address.count);
    return pairs;
}

TEST(Address, DecodesEachPairAsAFormEncodesIt) {
    struct Case {
        std::string query;
        Pairs pairs;
    } cases[] = {
        {"", {}},
        {"?", {}},
        {"?frames=5", {{"frames", "5"}}},
        {"frames=5&refresh=0", {{"frames", "5"}, {"refresh", "0"}}},
        {"?frames=5%00junk", {{"frames", std::string("5\0junk", 6)}}},
        {"?aspect=1%3A1%C3%A9", {{"aspect", "1:1\xc3\xa9"}}},
        {"?a+b=c+d%2B", {{"a b", "c d+"}}},
        {"?fr%61mes=5", {{"frames", "5"}}},
        {"?frames", {{"frames", ""}}},
        {"?frames=", {{"frames", ""}}},
        {"?=5", {{"", "5"}}},
        {"?&&frames=1&&", {{"frames", "1"}}},
        {"?frames=5&frames=abc", {{"frames", "5"}, {"frames", "abc"}}},
        {"?x=a=b", {{"x", "a=b"}}},
        {"?x=%26%3D", {{"x", "&="}}},
        {"?x=%zz%4%", {{"x", "%zz%4%"}}},
        {"?x=%4a%4A", {{"x", "JJ"}}},
        {"??x=1", {{"?x", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(decoded(c.query), c.pairs);
    }
}

TEST(Address, MoreThanItsRoomIsToldNotDropped) {
    std::string query;
    for (std::size_t i = 0; i <= pc::Address::most_pairs; ++i) query += "a=1&";
    static pc::Address address;
    pc::decode_address(query.data(), query.size(), address);
    EXPECT_TRUE(address.too_many);
    EXPECT_EQ(address.count, pc::Address::most_pairs);
}

} // namespace
