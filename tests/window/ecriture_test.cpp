// The window writes its pixels itself where there is no GPU; what it writes must be, to the
// pixel, what SDL's software renderer draws for the same picture: the black bars and the
// nearest-neighbour stretch, whatever the window's size and pixel format, and after any run
// of refreshes that rewrote only what changed.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/palette.h"
#include "platform/window/echelle.h"
#include "tests/support/rendu.h"

namespace {

using Image = std::vector<std::uint8_t>;

// A window's pixels: an SDL surface of its own, freed with it.
struct Surface {
    Surface(int l, int h, Uint32 format) : s(SDL_CreateRGBSurfaceWithFormat(0, l, h, 32, format)) {}
    ~Surface() { SDL_FreeSurface(s); }
    std::vector<std::uint8_t> octets() const {
        std::vector<std::uint8_t> v;
        auto* p = static_cast<const std::uint8_t*>(s->pixels);
        std::size_t ligne = std::size_t(s->w) * s->format->BytesPerPixel;
        for (int y = 0; y < s->h; ++y)
            v.insert(v.end(), p + std::ptrdiff_t(y) * s->pitch,
                     p + std::ptrdiff_t(y) * s->pitch + ligne);
        return v;
    }
    SDL_Surface* s;
};

// The reference: the picture through the palette into a streaming texture, the surface
// cleared to black, the texture copied into the letterbox rectangle.
void dessine_reference(Surface& cible, const Image& image, const pc::Cadre& c) {
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(cible.s);
    ASSERT_NE(r, nullptr) << SDL_GetError();
    SDL_Texture* t =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
    ASSERT_NE(t, nullptr) << SDL_GetError();
    SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    void* pixels;
    int pas;
    SDL_LockTexture(t, nullptr, &pixels, &pas);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const auto& v = pc::palette_vga[image[std::size_t(y) * 320 + std::size_t(x)]];
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pas)[x] =
                Uint32(v.r) << 16 | Uint32(v.g) << 8 | v.b;
        }
    SDL_UnlockTexture(t);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_Rect ou{c.x, c.y, c.largeur, c.hauteur};
    if (c.largeur > 0 && c.hauteur > 0) SDL_RenderCopy(r, t, nullptr, &ou);
    SDL_RenderPresent(r);
    SDL_DestroyTexture(t);
    SDL_DestroyRenderer(r);
}

template <typename Pixel> struct Couleurs {
    explicit Couleurs(const SDL_PixelFormat* f) {
        for (int i = 0; i < 256; ++i)
            c[i] = Pixel(
                SDL_MapRGB(f, pc::palette_vga[i].r, pc::palette_vga[i].g, pc::palette_vga[i].b));
        noir = Pixel(SDL_MapRGB(f, 0, 0, 0));
    }
    Pixel c[256];
    Pixel noir;
};

// A picture where neighbouring pixels differ, so that any column or row taken for another
// shows.
Image motif() {
    Image m(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            m[std::size_t(y) * 320 + std::size_t(x)] = std::uint8_t((x * 7 + y * 13) & 255);
    return m;
}

struct CasFenetre {
    int largeur, hauteur;
    pc::Aspect aspect;
    Uint32 format;
};

std::string nom(const testing::TestParamInfo<CasFenetre>& i) {
    const CasFenetre& c = i.param;
    return std::to_string(c.largeur) + "x" + std::to_string(c.hauteur) +
           (c.aspect == pc::Aspect::crt_4_3 ? "_4_3_" : "_1_1_") +
           (SDL_BYTESPERPIXEL(c.format) == 4 ? "32" : "16");
}

template <typename Pixel> class Ecriture {
  public:
    Ecriture(Surface& s, const CasFenetre& c)
        : surface(s), couleurs(s.s->format), pixels(static_cast<std::uint8_t*>(s.s->pixels)) {
        pc::prepare_echelle(echelle, pc::cadre_image(c.aspect, c.largeur, c.hauteur));
    }
    void entiere(const Image& image) {
        pc::ecrit_bandes(echelle, surface.s->w, surface.s->h, couleurs.noir, pixels,
                         surface.s->pitch);
        pc::ecrit_zone(echelle, pc::toute_l_image, image.data(), couleurs.c, pixels,
                       surface.s->pitch);
    }
    pc::Zone changements(Image& derniere, const Image& apres) {
        return pc::ecrit_changements(echelle, derniere.data(), apres.data(), couleurs.c, pixels,
                                     surface.s->pitch);
    }
    Surface& surface;
    Couleurs<Pixel> couleurs;
    std::uint8_t* pixels;
    pc::Echelle echelle;
};

class Fenetre : public testing::TestWithParam<CasFenetre> {};

template <typename Pixel> void verifie_entiere(const CasFenetre& c) {
    Image m = motif();
    Surface attendue(c.largeur, c.hauteur, c.format), vue(c.largeur, c.hauteur, c.format);
    // Whatever was there before: the bars are painted, not assumed.
    std::memset(vue.s->pixels, 0x5A, std::size_t(vue.s->pitch) * vue.s->h);
    dessine_reference(attendue, m, pc::cadre_image(c.aspect, c.largeur, c.hauteur));
    Ecriture<Pixel> e(vue, c);
    e.entiere(m);
    EXPECT_TRUE(vue.octets() == attendue.octets());
}

TEST_P(Fenetre, AWholeDrawIsWhatTheSoftwareRendererDraws) {
    const CasFenetre& c = GetParam();
    if (SDL_BYTESPERPIXEL(c.format) == 4)
        verifie_entiere<Uint32>(c);
    else
        verifie_entiere<Uint16>(c);
}

// Refresh after refresh of a spinning cube, each rewriting only what changed, and then a
// picture that differs in its two corners only: the window must hold the latest picture as
// a whole draw gives it, and every pixel that changed must lie in the rectangle sent.
template <typename Pixel> void verifie_suite(const CasFenetre& c) {
    std::vector<Image> suite;
    for (int angle : {0, 1, 2, 3, 90, 91})
        suite.push_back(essai::image_attendue("cullcube", angle));
    suite.push_back(essai::image_attendue("wirecube", 45));
    Image coins = suite.back();
    coins[0] ^= 1;
    coins[63999] ^= 1;
    suite.push_back(coins);
    suite.push_back(coins);

    Surface vue(c.largeur, c.hauteur, c.format), entiere(c.largeur, c.hauteur, c.format);
    Ecriture<Pixel> e(vue, c), reference(entiere, c);
    e.entiere(suite[0]);
    Image derniere = suite[0];
    for (std::size_t i = 1; i < suite.size(); ++i) {
        auto avant = vue.octets();
        pc::Zone z = e.changements(derniere, suite[i]);
        ASSERT_TRUE(derniere == suite[i]) << "the last picture kept is not picture " << i;
        reference.entiere(suite[i]);
        auto apres = vue.octets();
        ASSERT_TRUE(apres == entiere.octets()) << "after picture " << i;
        pc::Cadre f = pc::zone_fenetre(e.echelle, z);
        std::size_t octets = SDL_BYTESPERPIXEL(c.format);
        for (std::size_t k = 0; k < apres.size(); ++k) {
            if (apres[k] == avant[k]) continue;
            int x = int(k / octets % std::size_t(c.largeur));
            int y = int(k / octets / std::size_t(c.largeur));
            ASSERT_TRUE(x >= f.x && x < f.x + f.largeur && y >= f.y && y < f.y + f.hauteur)
                << "picture " << i << ": window pixel (" << x << "," << y
                << ") changed outside the rectangle sent";
        }
    }
}

TEST_P(Fenetre, RewritingOnlyWhatChangedEndsAsAWholeDraw) {
    const CasFenetre& c = GetParam();
    if (SDL_BYTESPERPIXEL(c.format) == 4)
        verifie_suite<Uint32>(c);
    else
        verifie_suite<Uint16>(c);
}

constexpr Uint32 rgb32 = SDL_PIXELFORMAT_RGB888, rgb16 = SDL_PIXELFORMAT_RGB565;
constexpr auto crt = pc::Aspect::crt_4_3, carre = pc::Aspect::carre_1_1;

// The first sizes on common desktops, bars either way, sizes that divide by nothing, smaller
// than the picture, the full screen of a 5:4 desktop, and the 16-bit visuals some remote
// desktops still use.
INSTANTIATE_TEST_SUITE_P(
    Tailles, Fenetre,
    testing::Values(CasFenetre{960, 720, crt, rgb32}, CasFenetre{960, 600, carre, rgb32},
                    CasFenetre{1000, 600, crt, rgb32}, CasFenetre{960, 720, carre, rgb32},
                    CasFenetre{777, 555, crt, rgb32}, CasFenetre{641, 401, carre, rgb32},
                    CasFenetre{321, 241, crt, rgb32}, CasFenetre{320, 200, carre, rgb32},
                    CasFenetre{200, 150, crt, rgb32}, CasFenetre{33, 7, crt, rgb32},
                    CasFenetre{1280, 1024, crt, rgb32}, CasFenetre{2240, 1680, crt, rgb32},
                    CasFenetre{960, 720, crt, rgb16}, CasFenetre{1001, 599, carre, rgb16}),
    nom);

} // namespace
