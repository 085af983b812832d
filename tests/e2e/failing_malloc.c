/* Preloaded into a program to make allocations fail, as on a machine with no memory left.
   Without settings, the allocation of a 64000-byte block fails (the off-screen frame). With
   FAILING_MALLOC_FROM=n, the n-th allocation (malloc, calloc, realloc, from 1) and every one
   after it fail, whoever asks: the program, the C++ library or any other library. */
#include <errno.h>
#include <stddef.h>
#include <stdlib.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);

static long from = -1; /* -1: not read yet; 0: only the 64000-byte block */
static long counted = 0;

static int fails(size_t size) {
    if (from < 0) {
        const char* v = getenv("FAILING_MALLOC_FROM");
        from = v ? atol(v) : 0;
    }
    if (from == 0) return size == 64000;
    return ++counted >= from;
}

void* malloc(size_t size) {
    if (fails(size)) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    if (fails(count * size)) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
    if (fails(size)) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_realloc(block, size);
}
