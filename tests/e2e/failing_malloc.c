/* Preloaded into a program to make the allocation of a 64000-byte block fail, as on a machine
   with no memory left for the off-screen frame. */
#include <stddef.h>

extern void* __libc_malloc(size_t size);

void* malloc(size_t size) {
    if (size == 64000) return NULL;
    return __libc_malloc(size);
}
