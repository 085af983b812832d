// The window writes its pixels itself where there is no GPU; what it writes must be, to the
// pixel, what SDL's software renderer draws for the same picture: the black bars and the
// nearest-neighbour stretch, whatever the window's size and pixel format, and after any run
// of refreshes that rewrote only what changed; and which picture pixel each window pixel shows.
// Built where SDL is, which the build says through CUBES_WITH_SDL.
#if CUBES_WITH_SDL
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/palette.h"
#include "platform/linux/window/scaler.h"
#include "tests/support/published_palette.h"
#include "tests/support/render.h"

namespace {

using Image = std::vector<std::uint8_t>;

// A window's pixels: an SDL surface of its own, freed with it.
struct Surface {
    Surface(int l, int h, Uint32 format) : s(SDL_CreateRGBSurfaceWithFormat(0, l, h, 32, format)) {}
    ~Surface() { SDL_FreeSurface(s); }
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> v;
        auto* p = static_cast<const std::uint8_t*>(s->pixels);
        std::size_t line = std::size_t(s->w) * s->format->BytesPerPixel;
        for (int y = 0; y < s->h; ++y)
            v.insert(v.end(), p + std::ptrdiff_t(y) * s->pitch,
                     p + std::ptrdiff_t(y) * s->pitch + line);
        return v;
    }
    SDL_Surface* s;
};

// The reference: the picture through the palette into a streaming texture, the surface
// cleared to black, the texture copied into the letterbox rectangle.
void draw_reference(Surface& target, const Image& image, const pc::window::Rect& c) {
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target.s);
    ASSERT_NE(r, nullptr) << SDL_GetError();
    SDL_Texture* t =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
    ASSERT_NE(t, nullptr) << SDL_GetError();
    SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    void* pixels;
    int step;
    SDL_LockTexture(t, nullptr, &pixels, &step);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const auto& v =
                support::published_vga_palette[image[std::size_t(y) * 320 + std::size_t(x)]];
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * step)[x] =
                Uint32(support::widened(v.r)) << 16 | Uint32(support::widened(v.g)) << 8 |
                support::widened(v.b);
        }
    SDL_UnlockTexture(t);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_Rect where{c.x, c.y, c.width, c.height};
    if (c.width > 0 && c.height > 0) SDL_RenderCopy(r, t, nullptr, &where);
    SDL_RenderPresent(r);
    SDL_DestroyTexture(t);
    SDL_DestroyRenderer(r);
}

template <typename Pixel> struct Colours {
    explicit Colours(const SDL_PixelFormat* f) {
        for (int i = 0; i < 256; ++i)
            c[i] = Pixel(
                SDL_MapRGB(f, pc::vga_palette[i].r, pc::vga_palette[i].g, pc::vga_palette[i].b));
        black = Pixel(SDL_MapRGB(f, 0, 0, 0));
    }
    Pixel c[256];
    Pixel black;
};

// A picture where neighbouring pixels differ, so that any column or row taken for another
// shows.
Image pattern() {
    Image m(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            m[std::size_t(y) * 320 + std::size_t(x)] = std::uint8_t((x * 7 + y * 13) & 255);
    return m;
}

struct WindowCase {
    int width, height;
    pc::Aspect aspect;
    Uint32 format;
};

std::string name(const testing::TestParamInfo<WindowCase>& i) {
    const WindowCase& c = i.param;
    return std::to_string(c.width) + "x" + std::to_string(c.height) +
           (c.aspect == pc::Aspect::crt_4_3 ? "_4_3_" : "_1_1_") +
           (SDL_BYTESPERPIXEL(c.format) == 4 ? "32" : "16");
}

template <typename Pixel> class Writing {
  public:
    Writing(Surface& s, const WindowCase& c)
        : surface(s), colours(s.s->format), pixels(static_cast<std::uint8_t*>(s.s->pixels)) {
        pc::window::prepare_scaler(scaler, pc::window::picture_rect(c.aspect, c.width, c.height));
    }
    void entire(const Image& image) {
        pc::window::write_bars(scaler, surface.s->w, surface.s->h, colours.black, pixels,
                               surface.s->pitch);
        pc::window::write_zone(scaler, pc::whole_image, image.data(), colours.c, pixels,
                               surface.s->pitch);
    }
    pc::Zone changes(Image& last, const Image& after) {
        return pc::window::write_changes(scaler, last.data(), after.data(), colours.c, pixels,
                                         surface.s->pitch);
    }
    Surface& surface;
    Colours<Pixel> colours;
    std::uint8_t* pixels;
    pc::window::Scaler scaler;
};

class Window : public testing::TestWithParam<WindowCase> {};

template <typename Pixel> void check_whole(const WindowCase& c) {
    Image m = pattern();
    Surface expected_value(c.width, c.height, c.format), view(c.width, c.height, c.format);
    // Whatever was there before: the bars are painted, not assumed.
    std::memset(view.s->pixels, 0x5A, std::size_t(view.s->pitch) * view.s->h);
    draw_reference(expected_value, m, pc::window::picture_rect(c.aspect, c.width, c.height));
    Writing<Pixel> e(view, c);
    e.entire(m);
    EXPECT_TRUE(view.bytes() == expected_value.bytes());
}

TEST_P(Window, AWholeDrawIsWhatTheSoftwareRendererDraws) {
    const WindowCase& c = GetParam();
    if (SDL_BYTESPERPIXEL(c.format) == 4)
        check_whole<Uint32>(c);
    else
        check_whole<Uint16>(c);
}

// Refresh after refresh of a spinning cube, each rewriting only what changed, and then a
// picture that differs in its two corners only: the window must hold the latest picture as
// a whole draw gives it, and every pixel that changed must lie in the rectangle sent.
template <typename Pixel> void check_sequence(const WindowCase& c) {
    std::vector<Image> pictures;
    for (int angle : {0, 1, 2, 3, 90, 91})
        pictures.push_back(support::expected_image("cullcube", angle));
    pictures.push_back(support::expected_image("wirecube", 45));
    Image corners = pictures.back();
    corners[0] ^= 1;
    corners[63999] ^= 1;
    pictures.push_back(corners);
    pictures.push_back(corners);

    Surface view(c.width, c.height, c.format), entire(c.width, c.height, c.format);
    Writing<Pixel> e(view, c), reference(entire, c);
    e.entire(pictures[0]);
    Image last = pictures[0];
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        auto before = view.bytes();
        pc::Zone z = e.changes(last, pictures[i]);
        ASSERT_TRUE(last == pictures[i]) << "the last picture kept is not picture " << i;
        reference.entire(pictures[i]);
        auto after = view.bytes();
        ASSERT_TRUE(after == entire.bytes()) << "after picture " << i;
        pc::window::Rect f = pc::window::window_zone(e.scaler, z);
        std::size_t bytes = SDL_BYTESPERPIXEL(c.format);
        for (std::size_t k = 0; k < after.size(); ++k) {
            if (after[k] == before[k]) continue;
            int x = int(k / bytes % std::size_t(c.width));
            int y = int(k / bytes / std::size_t(c.width));
            ASSERT_TRUE(x >= f.x && x < f.x + f.width && y >= f.y && y < f.y + f.height)
                << "picture " << i << ": window pixel (" << x << "," << y
                << ") changed outside the rectangle sent";
        }
    }
}

TEST_P(Window, RewritingOnlyWhatChangedEndsAsAWholeDraw) {
    const WindowCase& c = GetParam();
    if (SDL_BYTESPERPIXEL(c.format) == 4)
        check_sequence<Uint32>(c);
    else
        check_sequence<Uint16>(c);
}

// Which picture column (row) each window column (row) shows, as SDL's software renderer draws
// it: a picture whose every pixel holds its own column and row, stretched into a rectangle at
// (3, 5), read back along the rectangle's top row and left column.
struct RendererMaps {
    std::vector<int> column, line;
};

RendererMaps renderer_maps(int l, int h) {
    RendererMaps m;
    Surface target(l + 3, h + 5, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target.s);
    SDL_Texture* t =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    void* pixels;
    int step;
    SDL_LockTexture(t, nullptr, &pixels, &step);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * step)[x] =
                Uint32(y) << 9 | Uint32(x);
    SDL_UnlockTexture(t);
    SDL_Rect where{3, 5, l, h};
    if (l > 0 && h > 0) SDL_RenderCopy(r, t, nullptr, &where);
    SDL_RenderPresent(r);
    SDL_DestroyTexture(t);
    SDL_DestroyRenderer(r);
    auto at = [&](int x, int y) {
        auto* row = static_cast<const Uint8*>(target.s->pixels) + std::ptrdiff_t(y) * target.s->pitch;
        return reinterpret_cast<const Uint32*>(row)[x] & 0xFFFFFF;
    };
    for (int x = 0; x < l; ++x) m.column.push_back(int(at(3 + x, 5) & 511));
    for (int y = 0; y < h; ++y) m.line.push_back(int(at(3, 5 + y) >> 9));
    return m;
}

struct ScaleCase {
    int width, height;
};

class PrepareScaler : public testing::TestWithParam<ScaleCase> {};

// Each window pixel shows the picture pixel the renderer shows there; and the first window
// column (row) of each picture column (row) is how many window columns (rows) show the ones
// before it, so that a zone of the picture and the window rectangle sent for it match.
TEST_P(PrepareScaler, EachWindowPixelShowsWhatTheSoftwareRendererShows) {
    auto [l, h] = GetParam();
    pc::window::Scaler e;
    pc::window::prepare_scaler(e, {3, 5, l, h});
    RendererMaps m = renderer_maps(l, h);
    EXPECT_EQ(std::vector<int>(e.column.begin(), e.column.end()), m.column);
    EXPECT_EQ(std::vector<int>(e.line.begin(), e.line.end()), m.line);
    auto firsts = [](const std::vector<int>& towards, int source) {
        std::vector<int> first;
        for (int s = 0; s <= source; ++s)
            first.push_back(int(std::count_if(towards.begin(), towards.end(),
                                              [&](int d) { return d < s; })));
        return first;
    };
    EXPECT_EQ(std::vector<int>(e.first_column.begin(), e.first_column.end()), firsts(m.column, 320));
    EXPECT_EQ(std::vector<int>(e.first_row.begin(), e.first_row.end()), firsts(m.line, 200));
}

// Whole multiples, fractions either side of one, smaller than the picture, a single pixel,
// none.
INSTANTIATE_TEST_SUITE_P(Sizes, PrepareScaler,
                         testing::Values(ScaleCase{960, 720}, ScaleCase{800, 600},
                                         ScaleCase{321, 201}, ScaleCase{320, 200},
                                         ScaleCase{200, 150}, ScaleCase{777, 555},
                                         ScaleCase{1, 1}, ScaleCase{0, 0}));

constexpr Uint32 rgb32 = SDL_PIXELFORMAT_RGB888, rgb16 = SDL_PIXELFORMAT_RGB565;
constexpr auto crt = pc::Aspect::crt_4_3, square = pc::Aspect::square_1_1;

// The first sizes on common desktops, bars either way, sizes that divide by nothing, smaller
// than the picture, the full screen of a 5:4 desktop, and the 16-bit visuals some remote
// desktops still use.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Window,
    testing::Values(WindowCase{960, 720, crt, rgb32}, WindowCase{960, 600, square, rgb32},
                    WindowCase{1000, 600, crt, rgb32}, WindowCase{960, 720, square, rgb32},
                    WindowCase{777, 555, crt, rgb32}, WindowCase{641, 401, square, rgb32},
                    WindowCase{321, 241, crt, rgb32}, WindowCase{320, 200, square, rgb32},
                    WindowCase{200, 150, crt, rgb32}, WindowCase{33, 7, crt, rgb32},
                    WindowCase{1280, 1024, crt, rgb32}, WindowCase{2240, 1680, crt, rgb32},
                    WindowCase{960, 720, crt, rgb16}, WindowCase{1001, 599, square, rgb16}),
    name);

} // namespace

#else
#include "tests/support/needs.h"

// The renderer is what the window's own drawing is held to.
TEST(PrepareScaler, IsHeldToSDLsSoftwareRenderer) {
    CUBES_NEEDS(false, "SDL is not part of this build");
}

#endif // CUBES_WITH_SDL
