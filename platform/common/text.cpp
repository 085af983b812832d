#include "platform/common/text.h"

namespace pc {
namespace {

const char hex[] = "0123456789abcdef";

bool kept(unsigned char c, Showing how) {
    if (how == Showing::controls) return c >= 0x20 && c != 0x7f;
    if (c < 0x20 || c >= 0x7f || c == '\'') return false;
    return c != '\\' || how == Showing::quoted_dos;
}

std::size_t width(unsigned char c, Showing how) { return kept(c, how) ? 1 : 4; }

// One character as shown; out has room for it.
std::size_t put(char* out, unsigned char c, Showing how) {
    if (kept(c, how)) {
        out[0] = char(c);
        return 1;
    }
    out[0] = '\\';
    out[1] = 'x';
    out[2] = hex[c >> 4];
    out[3] = hex[c & 15];
    return 4;
}

std::size_t length(const char* s) {
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}

} // namespace

std::size_t shown_width(const char* text, std::size_t size, Showing how) {
    std::size_t w = 0;
    for (std::size_t i = 0; i < size; ++i) w += width(static_cast<unsigned char>(text[i]), how);
    return w;
}

std::size_t show(char* out, std::size_t room, const char* text, std::size_t size, Showing how) {
    if (room == 0) return 0;
    const std::size_t most = room - 1;
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t n = 0;
    if (shown_width(text, size, how) <= most) {
        for (std::size_t i = 0; i < size; ++i) n += put(out + n, at(i), how);
        out[n] = '\0';
        return n;
    }
    const char dots[] = "...";
    if (most < 3) {
        for (; n < most; ++n) out[n] = '.';
        out[n] = '\0';
        return n;
    }
    // Whole characters from the start up to half the room, then from the end up to the rest.
    std::size_t budget = most - 3;
    std::size_t head = 0, head_width = 0;
    while (head < size && head_width + width(at(head), how) <= (budget + 1) / 2)
        head_width += width(at(head++), how);
    std::size_t tail = size, tail_width = 0;
    while (tail > head && head_width + tail_width + width(at(tail - 1), how) <= budget)
        tail_width += width(at(--tail), how);
    for (std::size_t i = 0; i < head; ++i) n += put(out + n, at(i), how);
    for (const char* d = dots; *d; ++d) out[n++] = *d;
    for (std::size_t i = tail; i < size; ++i) n += put(out + n, at(i), how);
    out[n] = '\0';
    return n;
}

Piece words(const char* text) { return {text, length(text), false}; }
Piece outside(const char* text, std::size_t size) { return {text, size, true}; }
Piece outside(const char* text) { return {text, length(text), true}; }

std::size_t compose(char* out, std::size_t room, const Piece* pieces, std::size_t count,
                    Showing how) {
    if (room == 0) return 0;
    constexpr std::size_t most_pieces = 8;
    const std::size_t most = room - 1;
    if (count > most_pieces) count = most_pieces;
    std::size_t own = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (!pieces[i].outside) own += pieces[i].size;
    // The room each outside piece gets: whole where it fits in an even share of what is left,
    // the rest shared evenly among the pieces that do not.
    std::size_t allotted[most_pieces] = {};
    bool settled[most_pieces] = {};
    std::size_t left = own < most ? most - own : 0;
    std::size_t unsettled = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (pieces[i].outside) ++unsettled;
    for (bool changed = true; changed && unsettled;) {
        changed = false;
        std::size_t share = left / unsettled;
        for (std::size_t i = 0; i < count; ++i) {
            if (!pieces[i].outside || settled[i]) continue;
            std::size_t w = shown_width(pieces[i].text, pieces[i].size, how);
            if (w > share) continue;
            allotted[i] = w;
            settled[i] = true;
            left -= w;
            --unsettled;
            changed = true;
        }
    }
    for (std::size_t i = 0; i < count && unsettled; ++i) {
        if (!pieces[i].outside || settled[i]) continue;
        allotted[i] = left / unsettled;
        left -= allotted[i];
        --unsettled;
    }
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Piece& p = pieces[i];
        if (p.outside) {
            n += show(out + n, allotted[i] + 1 < room - n ? allotted[i] + 1 : room - n, p.text,
                      p.size, how);
        } else {
            // The program's own words are cut only when they alone outgrow the room.
            for (std::size_t k = 0; k < p.size && n < most; ++k) out[n++] = p.text[k];
        }
    }
    out[n] = '\0';
    return n;
}

std::size_t decimal_digits(char* out, std::size_t n) {
    char reversed[20];
    std::size_t k = 0;
    do {
        reversed[k++] = char('0' + n % 10);
        n /= 10;
    } while (n);
    for (std::size_t i = 0; i < k; ++i) out[i] = reversed[k - 1 - i];
    out[k] = '\0';
    return k;
}

} // namespace pc
