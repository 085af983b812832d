// The recordings read back by libpng and giflib.
#include "tests/support/images.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <png.h>

namespace support {

bool decoders_built() { return true; }

namespace {

// libpng reports failures by a long jump: nothing with a destructor lives in this frame.
bool decode_png(png_structp png, png_infop info, std::FILE* f, Png& p) {
    png_bytep rgb = nullptr;
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    png_read_info(png, info);
    p.width = int(png_get_image_width(png, info));
    p.height = int(png_get_image_height(png, info));
    p.depth = png_get_bit_depth(png, info);
    p.colour_type = png_get_color_type(png, info);
    png_colorp colours = nullptr;
    int nb = 0;
    if (png_get_PLTE(png, info, &colours, &nb) & PNG_INFO_PLTE)
        for (int i = 0; i < nb; ++i) {
            p.palette.push_back(colours[i].red);
            p.palette.push_back(colours[i].green);
            p.palette.push_back(colours[i].blue);
        }
    if (p.width < 1 || p.height < 1 || p.width > 4096 || p.height > 4096)
        png_error(png, "not a picture of this project's sizes");
    p.image.resize(std::size_t(p.width) * p.height * 3);
    rgb = p.image.data();
    // The decoder expands indices through the file's own palette, as a viewer does.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    const std::size_t row = std::size_t(p.width) * 3;
    if (png_get_rowbytes(png, info) != row) png_error(png, "unexpected row size");
    for (int y = 0; y < p.height; ++y) png_read_row(png, rgb + y * row, nullptr);
    png_read_end(png, nullptr);
    return true;
}

} // namespace

Png read_png(const std::string& path) {
    Png p;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        p.error = "cannot open " + path;
        return p;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!decode_png(png, info, f, p)) p.error = "libpng cannot decode " + path;
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return p;
}

namespace {

bool endless_loop(const SavedImage& first) {
    for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
        const ExtensionBlock& a = first.ExtensionBlocks[i];
        const ExtensionBlock& next = first.ExtensionBlocks[i + 1];
        if (a.Function == APPLICATION_EXT_FUNC_CODE && a.ByteCount == 11 &&
            std::memcmp(a.Bytes, "NETSCAPE2.0", 11) == 0 &&
            next.Function == CONTINUE_EXT_FUNC_CODE && next.ByteCount == 3 && next.Bytes[0] == 1)
            return next.Bytes[1] == 0 && next.Bytes[2] == 0;
    }
    return false;
}

} // namespace

Gif read_gif(const std::string& path) {
    Gif g;
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    if (!gif) {
        g.error = path + ": " + GifErrorString(code);
        return g;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        g.error = path + ": " + GifErrorString(gif->Error);
        DGifCloseFile(gif, &code);
        return g;
    }
    g.width = gif->SWidth, g.height = gif->SHeight;
    if (gif->SColorMap)
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType& c = gif->SColorMap->Colors[i];
            g.palette.insert(g.palette.end(), {c.Red, c.Green, c.Blue});
        }
    if (gif->ImageCount > 0) g.endless_loop = endless_loop(gif->SavedImages[0]);
    // Drawn as a viewer draws it: each frame over what the ones before left on the screen.
    ImageRgb screen(std::size_t(g.width) * g.height * 3, 0);
    for (int n = 0; n < gif->ImageCount && g.error.empty(); ++n) {
        const SavedImage& s = gif->SavedImages[n];
        const GifImageDesc& d = s.ImageDesc;
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, n, &gcb);
        const ColorMapObject* table = d.ColorMap ? d.ColorMap : gif->SColorMap;
        if (!table || d.Left + d.Width > g.width || d.Top + d.Height > g.height) {
            g.error = path + ": frame " + std::to_string(n) + " lies outside the screen";
            break;
        }
        ImageRgb before = screen;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                int index = s.RasterBits[y * d.Width + x];
                if (index == gcb.TransparentColor) continue;
                const GifColorType& c = table->Colors[index % table->ColorCount];
                std::size_t i = (std::size_t(d.Top + y) * g.width + d.Left + x) * 3;
                screen[i] = c.Red, screen[i + 1] = c.Green, screen[i + 2] = c.Blue;
            }
        g.images.push_back(
            {d.Left, d.Top, d.Width, d.Height, gcb.DelayTime, gcb.DisposalMode, screen});
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) screen = before;
        if (gcb.DisposalMode == DISPOSE_BACKGROUND)
            for (int y = 0; y < d.Height; ++y)
                for (int x = 0; x < d.Width; ++x) {
                    std::size_t i = (std::size_t(d.Top + y) * g.width + d.Left + x) * 3;
                    screen[i] = screen[i + 1] = screen[i + 2] = 0;
                }
    }
    DGifCloseFile(gif, &code);
    return g;
}

} // namespace support
