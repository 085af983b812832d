// The few C library pieces the programs call, on DOS: block fill and copy, memory from DOS,
// one-line messages to a DOS handle, and the way out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/bridge.h"

struct FILE {
    std::uint16_t handle;
};

extern "C" {

namespace {
FILE output{1};
FILE errors{2};
} // namespace
FILE* stdout = &output;
FILE* stderr = &errors;

// By doublewords, the odd bytes after, as <cstring> fills and copies in place: these are for the
// calls the compiler makes itself.
void* memset(void* d, int c, size_t n) { return std::memset(d, c, n); }

void* memcpy(void* d, const void* s, size_t n) { return std::memcpy(d, s, n); }

void* memmove(void* d, const void* s, size_t n) {
    auto to = static_cast<std::uint8_t*>(d);
    auto from = static_cast<const std::uint8_t*>(s);
    if (to <= from || to >= from + n) return memcpy(d, s, n);
    while (n--) to[n] = from[n];
    return d;
}

int memcmp(const void* a, const void* b, size_t n) {
    auto x = static_cast<const std::uint8_t*>(a);
    auto y = static_cast<const std::uint8_t*>(b);
    for (; n; --n, ++x, ++y)
        if (*x != *y) return *x < *y ? -1 : 1;
    return 0;
}

size_t strlen(const char* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

int strcmp(const char* a, const char* b) {
    for (; *a && *a == *b; ++a, ++b) {
    }
    return int(static_cast<unsigned char>(*a)) - int(static_cast<unsigned char>(*b));
}

// A block of conventional memory from DOS, which keeps its size.
void* malloc(size_t n) {
    if (n > 0xFFFF0 - 16) return nullptr;
    dos::Registers r{};
    r.ax = 0x4800;
    r.bx = std::uint16_t((n + 15) / 16);
    dos::interrupt(0x21, r);
    if (r.flags & dos::carry_flag) return nullptr;
    return reinterpret_cast<void*>(std::uintptr_t(r.ax) << 4);
}

void free(void* p) {
    if (!p) return;
    dos::Registers r{};
    r.ax = 0x4900;
    r.es = dos::segment_of(p);
    dos::interrupt(0x21, r);
}

[[noreturn]] void exit(int status) {
    dos::Registers r{};
    r.ax = std::uint16_t(0x4C00 | (status & 0xFF));
    dos::interrupt(0x21, r);
    for (;;) {
    }
}

int fprintf(FILE* f, const char* format, ...) {
    char line[256];
    unsigned n = 0;
    auto put = [&](char c) {
        if (c == '\n' && n < sizeof line) line[n++] = '\r';
        if (n < sizeof line) line[n++] = c;
    };
    auto put_number = [&](std::uint32_t v, unsigned base) {
        char digits[12];
        int k = 0;
        do {
            digits[k++] = "0123456789abcdef"[v % base];
            v /= base;
        } while (v);
        while (k) put(digits[--k]);
    };
    __builtin_va_list args;
    __builtin_va_start(args, format);
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            put(*p);
            continue;
        }
        switch (*++p) {
        case 's':
            for (const char* s = __builtin_va_arg(args, const char*); *s; ++s) put(*s);
            break;
        case 'd': {
            int v = __builtin_va_arg(args, int);
            if (v < 0) put('-');
            put_number(v < 0 ? 0u - std::uint32_t(v) : std::uint32_t(v), 10);
            break;
        }
        case 'u':
            put_number(__builtin_va_arg(args, unsigned), 10);
            break;
        case 'x':
            put_number(__builtin_va_arg(args, unsigned), 16);
            break;
        case '\0':
            --p;
            break;
        default:
            put(*p);
            break;
        }
    }
    __builtin_va_end(args);
    dos::write(f->handle, line, std::uint16_t(n));
    return int(n);
}

} // extern "C"
