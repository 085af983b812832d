// The C allocator's entry points are replaced for the whole process (the executable's
// definitions win over the C library's), each counting and passing on to the next definition.
// While dlsym looks those up it may itself allocate: that comes from a small static arena.
#include "bench/allocations.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <dlfcn.h>

namespace {

std::atomic<std::uint64_t> compte{0};

using malloc_t = void* (*)(std::size_t);
using calloc_t = void* (*)(std::size_t, std::size_t);
using realloc_t = void* (*)(void*, std::size_t);
using free_t = void (*)(void*);
using memalign_t = void* (*)(std::size_t, std::size_t);
using posix_memalign_t = int (*)(void**, std::size_t, std::size_t);

malloc_t vrai_malloc;
calloc_t vrai_calloc;
realloc_t vrai_realloc;
free_t vrai_free;
memalign_t vrai_aligned_alloc;
memalign_t vrai_memalign;
posix_memalign_t vrai_posix_memalign;

alignas(64) char arene[1 << 16];
std::size_t arene_utilisee = 0;
bool en_recherche = false;

bool dans_arene(void* p) { return p >= arene && p < arene + sizeof arene; }

void* depuis_arene(std::size_t n) {
    n = (n + 63) & ~std::size_t(63);
    if (arene_utilisee + n > sizeof arene) return nullptr;
    void* p = arene + arene_utilisee;
    arene_utilisee += n;
    return p;
}

bool resout() {
    if (vrai_free) return true;
    if (en_recherche) return false;
    en_recherche = true;
    vrai_malloc = reinterpret_cast<malloc_t>(dlsym(RTLD_NEXT, "malloc"));
    vrai_calloc = reinterpret_cast<calloc_t>(dlsym(RTLD_NEXT, "calloc"));
    vrai_realloc = reinterpret_cast<realloc_t>(dlsym(RTLD_NEXT, "realloc"));
    vrai_aligned_alloc = reinterpret_cast<memalign_t>(dlsym(RTLD_NEXT, "aligned_alloc"));
    vrai_memalign = reinterpret_cast<memalign_t>(dlsym(RTLD_NEXT, "memalign"));
    vrai_posix_memalign = reinterpret_cast<posix_memalign_t>(dlsym(RTLD_NEXT, "posix_memalign"));
    vrai_free = reinterpret_cast<free_t>(dlsym(RTLD_NEXT, "free"));
    en_recherche = false;
    return vrai_free != nullptr;
}

} // namespace

namespace banc {
std::uint64_t allocations() { return compte.load(std::memory_order_relaxed); }
} // namespace banc

extern "C" {

void* malloc(std::size_t n) {
    if (!resout()) return depuis_arene(n);
    compte.fetch_add(1, std::memory_order_relaxed);
    return vrai_malloc(n);
}

void* calloc(std::size_t n, std::size_t t) {
    if (!resout()) return depuis_arene(n * t); // the arena is zero and never reused
    compte.fetch_add(1, std::memory_order_relaxed);
    return vrai_calloc(n, t);
}

void* realloc(void* p, std::size_t n) {
    if (!resout() || dans_arene(p)) {
        void* q = resout() ? malloc(n) : depuis_arene(n);
        if (q && p) {
            std::size_t reste = std::size_t(arene + sizeof arene - static_cast<char*>(p));
            std::memcpy(q, p, n < reste ? n : reste);
        }
        return q;
    }
    compte.fetch_add(1, std::memory_order_relaxed);
    return vrai_realloc(p, n);
}

void free(void* p) {
    if (!p || dans_arene(p)) return;
    if (resout()) vrai_free(p);
}

void* aligned_alloc(std::size_t a, std::size_t n) {
    if (!resout()) return a <= 64 ? depuis_arene(n) : nullptr;
    compte.fetch_add(1, std::memory_order_relaxed);
    return vrai_aligned_alloc(a, n);
}

void* memalign(std::size_t a, std::size_t n) {
    if (!resout()) return a <= 64 ? depuis_arene(n) : nullptr;
    compte.fetch_add(1, std::memory_order_relaxed);
    return vrai_memalign(a, n);
}

int posix_memalign(void** p, std::size_t a, std::size_t n) {
    if (!resout()) {
        *p = a <= 64 ? depuis_arene(n) : nullptr;
        return *p ? 0 : 12;
    }
    compte.fetch_add(1, std::memory_order_relaxed);
    return vrai_posix_memalign(p, a, n);
}

} // extern "C"
