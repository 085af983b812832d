// The C allocator's entry points are replaced for the whole process (the executable's
// definitions win over the C library's), each counting and passing on to the next definition.
// While dlsym looks those up it may itself allocate: that comes from a small static arena.
#include "bench/allocations.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <dlfcn.h>

namespace {

std::atomic<std::uint64_t> count{0};

using malloc_t = void* (*)(std::size_t);
using calloc_t = void* (*)(std::size_t, std::size_t);
using realloc_t = void* (*)(void*, std::size_t);
using free_t = void (*)(void*);
using memalign_t = void* (*)(std::size_t, std::size_t);
using posix_memalign_t = int (*)(void**, std::size_t, std::size_t);

malloc_t real_malloc;
calloc_t real_calloc;
realloc_t real_realloc;
free_t real_free;
memalign_t real_aligned_alloc;
memalign_t real_memalign;
posix_memalign_t real_posix_memalign;

alignas(64) char arena[1 << 16];
std::size_t arena_used = 0;
bool searching = false;

bool in_arena(void* p) { return p >= arena && p < arena + sizeof arena; }

void* from_arena(std::size_t n) {
    n = (n + 63) & ~std::size_t(63);
    if (arena_used + n > sizeof arena) return nullptr;
    void* p = arena + arena_used;
    arena_used += n;
    return p;
}

bool resolve() {
    if (real_free) return true;
    if (searching) return false;
    searching = true;
    real_malloc = reinterpret_cast<malloc_t>(dlsym(RTLD_NEXT, "malloc"));
    real_calloc = reinterpret_cast<calloc_t>(dlsym(RTLD_NEXT, "calloc"));
    real_realloc = reinterpret_cast<realloc_t>(dlsym(RTLD_NEXT, "realloc"));
    real_aligned_alloc = reinterpret_cast<memalign_t>(dlsym(RTLD_NEXT, "aligned_alloc"));
    real_memalign = reinterpret_cast<memalign_t>(dlsym(RTLD_NEXT, "memalign"));
    real_posix_memalign = reinterpret_cast<posix_memalign_t>(dlsym(RTLD_NEXT, "posix_memalign"));
    real_free = reinterpret_cast<free_t>(dlsym(RTLD_NEXT, "free"));
    searching = false;
    return real_free != nullptr;
}

} // namespace

namespace bench {
std::uint64_t allocations() { return count.load(std::memory_order_relaxed); }
} // namespace bench

extern "C" {

void* malloc(std::size_t n) {
    if (!resolve()) return from_arena(n);
    count.fetch_add(1, std::memory_order_relaxed);
    return real_malloc(n);
}

void* calloc(std::size_t n, std::size_t t) {
    if (!resolve()) return from_arena(n * t); // the arena is zero and never reused
    count.fetch_add(1, std::memory_order_relaxed);
    return real_calloc(n, t);
}

void* realloc(void* p, std::size_t n) {
    if (!resolve() || in_arena(p)) {
        void* q = resolve() ? malloc(n) : from_arena(n);
        if (q && p) {
            std::size_t rest = std::size_t(arena + sizeof arena - static_cast<char*>(p));
            std::memcpy(q, p, n < rest ? n : rest);
        }
        return q;
    }
    count.fetch_add(1, std::memory_order_relaxed);
    return real_realloc(p, n);
}

void free(void* p) {
    if (!p || in_arena(p)) return;
    if (resolve()) real_free(p);
}

void* aligned_alloc(std::size_t a, std::size_t n) {
    if (!resolve()) return a <= 64 ? from_arena(n) : nullptr;
    count.fetch_add(1, std::memory_order_relaxed);
    return real_aligned_alloc(a, n);
}

void* memalign(std::size_t a, std::size_t n) {
    if (!resolve()) return a <= 64 ? from_arena(n) : nullptr;
    count.fetch_add(1, std::memory_order_relaxed);
    return real_memalign(a, n);
}

int posix_memalign(void** p, std::size_t a, std::size_t n) {
    if (!resolve()) {
        *p = a <= 64 ? from_arena(n) : nullptr;
        return *p ? 0 : 12;
    }
    count.fetch_add(1, std::memory_order_relaxed);
    return real_posix_memalign(p, a, n);
}

} // extern "C"
