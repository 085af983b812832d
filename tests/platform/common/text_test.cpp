// Outside text in messages: what is kept and what is escaped in each way of showing it, and
// messages that never outgrow their room, keeping the program's own words whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/common/text.h"

namespace {

using pc::Showing;

std::string shown(const std::string& text, Showing how, std::size_t room = 1000) {
    std::string out(room, '#');
    std::size_t n = pc::show(out.data(), room, text.data(), text.size(), how);
    EXPECT_EQ(out[n], '\0');
    EXPECT_EQ(n, std::strlen(out.c_str()));
    return out.c_str();
}

TEST(Text, EachWayOfShowingKeepsWhatItMay) {
    const std::string text = std::string("a b~'\\\x1b\x7f\xc3\xa9\t", 11) + std::string(1, '\0');
    struct Case {
        Showing how;
        const char* expected;
    } cases[] = {
        {Showing::quoted, "a b~\\x27\\x5c\\x1b\\x7f\\xc3\\xa9\\x09\\x00"},
        {Showing::quoted_dos, "a b~\\x27\\\\x1b\\x7f\\xc3\\xa9\\x09\\x00"},
        {Showing::controls, "a b~'\\\\x1b\\x7f\xc3\xa9\\x09\\x00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(text, c.how), c.expected);
        EXPECT_EQ(pc::shown_width(text.data(), text.size(), c.how), std::strlen(c.expected));
    }
}

// Too wide for its room, text keeps its beginning and its end around "...", whole characters
// only: an escape is never cut in two.
TEST(Text, TooWideTextIsShortenedInItsMiddle) {
    EXPECT_EQ(shown("abcdefghij", Showing::quoted, 11), "abcdefghij");
    EXPECT_EQ(shown("abcdefghij", Showing::quoted, 10), "abc...hij");
    EXPECT_EQ(shown("abcdefghij", Showing::quoted, 9), "abc...ij");
    EXPECT_EQ(shown("abcdefghij", Showing::quoted, 4), "...");
    EXPECT_EQ(shown("abcdefghij", Showing::quoted, 3), "..");
    EXPECT_EQ(shown("abcdefghij", Showing::quoted, 1), "");
    for (std::size_t room = 4; room < 40; ++room) {
        SCOPED_TRACE(room);
        std::string s = shown("\x01\x02\x03\x04\x05\x06\x07\x08", Showing::quoted, room);
        EXPECT_LT(s.size(), room);
        // Escapes whole: the dots stand between complete \xHH.
        std::size_t dots = s.find("...");
        if (s.size() == 32) continue;
        ASSERT_NE(dots, std::string::npos) << s;
        EXPECT_EQ(dots % 4, 0u) << s;
        EXPECT_EQ((s.size() - dots - 3) % 4, 0u) << s;
    }
    char none[1] = {'x'};
    EXPECT_EQ(pc::show(none, 0, "abc", 3, Showing::quoted), 0u);
    EXPECT_EQ(none[0], 'x');
}

TEST(Text, AMessageKeepsItsWordsAndSharesTheRestAmongItsOutsideParts) {
    const std::string a(100, 'a'), b(10, 'b');
    auto compose = [](std::size_t room, std::initializer_list<pc::Piece> pieces) {
        std::string out(room, '#');
        std::size_t n =
            pc::compose(out.data(), room, pieces.begin(), pieces.size(), Showing::quoted);
        EXPECT_EQ(n, std::strlen(out.c_str()));
        return std::string(out.c_str());
    };
    // Room to spare: everything, whole.
    EXPECT_EQ(compose(200, {pc::words("x='"), pc::outside(b.c_str()), pc::words("' bad")}),
              "x='" + b + "' bad");
    // Short of room: the outside part alone shortened, to fill the line exactly.
    std::string line = compose(31, {pc::words("x='"), pc::outside(a.c_str()), pc::words("' bad")});
    EXPECT_EQ(line, "x='aaaaaaaaaa...aaaaaaaaa' bad");
    EXPECT_EQ(line.size(), 30u);
    // Two outside parts: the short one whole, the long one given what is left.
    line = compose(41, {pc::outside(a.c_str()), pc::words(" then "), pc::outside(b.c_str())});
    EXPECT_EQ(line.size(), 40u);
    EXPECT_EQ(line.substr(line.size() - 16), " then " + b);
    // Two long ones share evenly.
    line = compose(30, {pc::outside(a.c_str()), pc::words("|"), pc::outside(a.c_str())});
    EXPECT_EQ(line, "aaaaaa...aaaaa|aaaaaa...aaaaa");
    // Words that alone outgrow the room are cut, as the last resort.
    EXPECT_EQ(compose(6, {pc::words("abcdefgh"), pc::outside(b.c_str())}), "abcde");
    // A NUL inside outside text is shown, not taken for its end.
    EXPECT_EQ(compose(40, {pc::words("v='"), pc::outside("5\0junk", 6), pc::words("'")}),
              "v='5\\x00junk'");
}

TEST(Text, DecimalDigits) {
    char out[21];
    for (std::size_t n :
         {std::size_t(0), std::size_t(7), std::size_t(64000), std::size_t(4294967295u)}) {
        EXPECT_EQ(pc::decimal_digits(out, n), std::to_string(n).size());
        EXPECT_EQ(std::string(out), std::to_string(n));
    }
}

} // namespace
