// The frame loop allocates nothing: 1000 frames of each program on the stand-in PC (headless,
// unpaced, recording) with every allocation of the process counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "display/virtuel.h"
#include "platform/enregistreur.h"
#include "platform/machine.h"
#include "platform/substitut.h"
#include "programs/boucle.h"
#include "programs/cullcube/dessine_objet.h"
#include "programs/facecube/dessine_objet.h"
#include "programs/wirecube/dessine_objet.h"
#include "tests/support/lance.h"

namespace {
std::atomic<bool> compte{false};
std::atomic<long> allocations{0};
void note() {
    if (compte.load(std::memory_order_relaxed)) allocations.fetch_add(1);
}
} // namespace

// Under AddressSanitizer malloc belongs to the sanitizer; operator new is still counted.
#if defined(__SANITIZE_ADDRESS__)
#define CUBES_COMPTE_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CUBES_COMPTE_MALLOC 0
#endif
#endif
#ifndef CUBES_COMPTE_MALLOC
#define CUBES_COMPTE_MALLOC 1
#endif

#if CUBES_COMPTE_MALLOC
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
void* brut(std::size_t n) { return __libc_malloc(n); }
void libere(void* p) { __libc_free(p); }
#else
void* brut(std::size_t n) { return std::malloc(n); }
void libere(void* p) { std::free(p); }
#endif

void* operator new(std::size_t n) {
    note();
    if (void* p = brut(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    note();
    return brut(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { libere(p); }
void operator delete[](void* p) noexcept { libere(p); }
void operator delete(void* p, std::size_t) noexcept { libere(p); }
void operator delete[](void* p, std::size_t) noexcept { libere(p); }

namespace {

constexpr int images = 1000;
int tetes = 0; // keyboard polls so far: one at the head of every frame

// The stand-in PC itself, with the keyboard poll ending the run after 1000 frames. Counting
// starts at the first poll, when the display and the recorder are open and the loop begins.
bool kbhit_compte() {
    compte = true;
    pc::substitut_kbhit();
    if (++tetes > images) {
        compte = false;
        return true;
    }
    return false;
}

template <typename Objet>
long allocations_de(void (*dessine_objet)(Objet*), const char* nom,
                    const std::string& fichier = "tour.raw") {
    std::string dossier = essai::dossier_temporaire(std::string("allocations_") + nom);
    setenv("CUBES_DISPLAY", "none", 1);
    setenv("CUBES_REFRESH", "0", 1);
    std::string chemin = dossier + "/" + fichier;
    setenv("CUBES_RECORD", chemin.c_str(), 1);
    unsetenv("CUBES_FRAMES");
    pc::Machine m = pc::standin_machine();
    m.kbhit = kbhit_compte;
    pc::Machine avant = pc::install_machine(m);
    if (!cubes::virtuel) cubes::alloue_virtuel();
    tetes = 0;
    allocations = 0;
    cubes::demo(dessine_objet);
    pc::install_machine(avant);
    unsetenv("CUBES_RECORD");
    EXPECT_EQ(tetes, images + 1);
    // The run went through: every frame was recorded.
    struct stat etat {};
    EXPECT_EQ(stat(chemin.c_str(), &etat), 0);
    if (fichier.ends_with(".raw"))
        EXPECT_EQ(std::size_t(etat.st_size), std::size_t(images) * 64000);
    else
        EXPECT_GT(etat.st_size, 0);
    unlink(chemin.c_str());
    return allocations;
}

TEST(AllocationsBoucle, CountingSeesAnAllocationInTheWindow) {
    // The counter works where it is used: an allocation during a counted stretch is seen.
    allocations = 0;
    compte = true;
    volatile void* p = std::malloc(16);
    int* q = new int(3);
    compte = false;
    std::free(const_cast<void*>(p));
    delete q;
    EXPECT_EQ(allocations, CUBES_COMPTE_MALLOC ? 2 : 1);
}

TEST(AllocationsBoucle, Wirecube) {
    EXPECT_EQ(allocations_de(cubes::wirecube::dessine_objet, "wirecube"), 0);
}
TEST(AllocationsBoucle, Facecube) {
    EXPECT_EQ(allocations_de(cubes::facecube::dessine_objet, "facecube"), 0);
}
TEST(AllocationsBoucle, Cullcube) {
    EXPECT_EQ(allocations_de(cubes::cullcube::dessine_objet, "cullcube"), 0);
}

// The recorders that keep one file for the whole run allocate nothing per frame either. (A PNG
// path with a field makes a file, and its encoder, for every frame.)
TEST(AllocationsBoucle, CullcubeRecordingGif) {
    if (!pc::cree_enregistreur_gif()) GTEST_SKIP() << "GIF recording is not part of this build";
    EXPECT_EQ(allocations_de(cubes::cullcube::dessine_objet, "cullcube_gif", "tour.gif"), 0);
}
TEST(AllocationsBoucle, FacecubeRecordingTheLastFrameAsPng) {
    if (!pc::cree_enregistreur_png()) GTEST_SKIP() << "PNG recording is not part of this build";
    EXPECT_EQ(allocations_de(cubes::facecube::dessine_objet, "facecube_png", "derniere.png"), 0);
}

} // namespace
