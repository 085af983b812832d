// The frame loop allocates nothing: 1000 frames of each program on the stand-in PC (headless,
// unpaced, recording) with every allocation of the process counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "display/virtuel.h"
#include "platform/linux/machine.h"
#include "platform/linux/modules/modules.h"
#include "programs/boucle.h"
#include "programs/cullcube/dessine_objet.h"
#include "programs/facecube/dessine_objet.h"
#include "programs/wirecube/dessine_objet.h"
#include "tests/support/needs.h"
#include "tests/support/run.h"

namespace {
std::atomic<bool> count{false};
std::atomic<long> allocations{0};
void note() {
    if (count.load(std::memory_order_relaxed)) allocations.fetch_add(1);
}
} // namespace

// Under AddressSanitizer malloc belongs to the sanitizer; operator new is still counted.
#if defined(__SANITIZE_ADDRESS__)
#define CUBES_COUNT_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CUBES_COUNT_MALLOC 0
#endif
#endif
#ifndef CUBES_COUNT_MALLOC
#define CUBES_COUNT_MALLOC 1
#endif

#if CUBES_COUNT_MALLOC
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) {
    note();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t t) {
    note();
    return __libc_calloc(n, t);
}
void* realloc(void* p, std::size_t n) {
    note();
    return __libc_realloc(p, n);
}
void* aligned_alloc(std::size_t a, std::size_t n) {
    note();
    return __libc_memalign(a, n);
}
int posix_memalign(void** p, std::size_t a, std::size_t n) {
    note();
    *p = __libc_memalign(a, n);
    return *p ? 0 : ENOMEM;
}
void free(void* p) { __libc_free(p); }
}
void* raw(std::size_t n) { return __libc_malloc(n); }
void release(void* p) { __libc_free(p); }
#else
void* raw(std::size_t n) { return std::malloc(n); }
void release(void* p) { std::free(p); }
#endif

void* operator new(std::size_t n) {
    note();
    if (void* p = raw(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    note();
    return raw(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace {

constexpr int images = 1000;
int heads = 0; // keyboard polls so far: one at the head of every frame

// The stand-in PC itself, with the keyboard poll ending the run after 1000 frames. Counting
// starts at the first poll, when the display and the recorder are open and the loop begins.
bool counted_kbhit() {
    count = true;
    pc::standin_kbhit();
    if (++heads > images) {
        count = false;
        return true;
    }
    return false;
}

template <typename Object>
long allocations_of(void (*dessine_objet)(Object*), const char* name,
                    const std::string& file = "turn.raw") {
    std::string directory = support::temporary_directory(std::string("allocations_") + name);
    setenv("CUBES_DISPLAY", "none", 1);
    setenv("CUBES_REFRESH", "0", 1);
    std::string path = directory + "/" + file;
    setenv("CUBES_RECORD", path.c_str(), 1);
    unsetenv("CUBES_FRAMES");
    pc::Machine m = pc::standin_machine();
    m.kbhit = counted_kbhit;
    pc::Machine before = pc::install_machine(m);
    if (!cubes::virtuel) cubes::alloue_virtuel();
    heads = 0;
    allocations = 0;
    cubes::demo(dessine_objet);
    pc::install_machine(before);
    unsetenv("CUBES_RECORD");
    EXPECT_EQ(heads, images + 1);
    // The run went through: every frame was recorded.
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    if (file.ends_with(".raw"))
        EXPECT_EQ(std::size_t(status.st_size), std::size_t(images) * 64000);
    else
        EXPECT_GT(status.st_size, 0);
    unlink(path.c_str());
    return allocations;
}

TEST(LoopAllocations, CountingSeesAnAllocationInTheWindow) {
    // The counter works where it is used: an allocation during a counted stretch is seen.
    allocations = 0;
    count = true;
    volatile void* p = std::malloc(16);
    int* q = new int(3);
    count = false;
    std::free(const_cast<void*>(p));
    delete q;
    EXPECT_EQ(allocations, CUBES_COUNT_MALLOC ? 2 : 1);
}

TEST(LoopAllocations, Wirecube) {
    EXPECT_EQ(allocations_of(cubes::wirecube::dessine_objet, "wirecube"), 0);
}
TEST(LoopAllocations, Facecube) {
    EXPECT_EQ(allocations_of(cubes::facecube::dessine_objet, "facecube"), 0);
}
TEST(LoopAllocations, Cullcube) {
    EXPECT_EQ(allocations_of(cubes::cullcube::dessine_objet, "cullcube"), 0);
}

// The recorders that keep one file for the whole run allocate nothing per frame either. (A PNG
// path with a field makes a file, and its encoder, for every frame.)
TEST(LoopAllocations, CullcubeRecordingGif) {
    CUBES_NEEDS(pc::load_gif_recorder(), "GIF recording is not part of this build");
    EXPECT_EQ(allocations_of(cubes::cullcube::dessine_objet, "cullcube_gif", "turn.gif"), 0);
}
TEST(LoopAllocations, FacecubeRecordingTheLastFrameAsPng) {
    CUBES_NEEDS(pc::load_png_recorder(), "PNG recording is not part of this build");
    EXPECT_EQ(allocations_of(cubes::facecube::dessine_objet, "facecube_png", "last.png"), 0);
}

} // namespace
