// GIF recordings: one animation that loops forever, the default palette as its colour table.
// Each frame after the first stores only the rectangle that changed since the frame before it.
// Marking the unchanged pixels inside it transparent was tried: it makes every file larger,
// since the background and the faces' insides are already long runs of one colour.
#include <algorithm>
#include <array>
#include <cstring>
#include <gif_lib.h>
#include <string>
#include <vector>

#include "platform/common/palette.h"
#include "platform/linux/display/changed_zone.h"
#include "platform/linux/record/output_file.h"
#include "platform/linux/record/gif_cadence.h"
#include "platform/linux/record/recorder.h"
#include "platform/linux/run/showable.h"
#include "platform/mode13h.h"

namespace pc::record {
namespace {

constexpr int width = mode13h_width, height = mode13h_height;

// giflib's words for an error code; it has none for some codes (0 among them, which is what a
// colour map that could not be made leaves).
std::string gif_error(int code) {
    const char* words = GifErrorString(code);
    if (words) return words;
    if (code == E_GIF_SUCCEEDED) return "out of memory";
    return "error " + std::to_string(code);
}

class GifRecorder final : public Recorder {
  public:
    ~GifRecorder() override { abandon(); }

    bool open(const std::string& path, const Settings& settings, std::string& error) override {
        cadence_ = GifCadence(settings.refresh);
        rectangle_.reserve(mode13h_size); // the largest changed rectangle, allocated once, here
        if (!output_.open(path, error)) return false;
        int code = 0;
        gif_ = EGifOpen(this, write_bytes, &code);
        if (!gif_) return fail(code, error);
        EGifSetGifVersion(gif_, true);
        GifColorType colours[256];
        for (int i = 0; i < 256; ++i)
            colours[i] = {vga_palette[i].r, vga_palette[i].g, vga_palette[i].b};
        ColorMapObject* table = GifMakeMapObject(256, colours);
        if (!table) return fail(E_GIF_ERR_NOT_ENOUGH_MEM, error);
        bool ok = EGifPutScreenDesc(gif_, width, height, 8, 0, table) == GIF_OK;
        GifFreeMapObject(table);
        if (!ok || !loop()) return fail(gif_->Error, error);
        return true;
    }

    bool image(const std::uint8_t* pixels, std::string& error) override {
        std::uint64_t k = presented_++;
        if (!cadence_.keep(k)) return true;
        // A kept frame waits until the next one is kept, which fixes how long it lasts.
        Kept& r = kept_[kept_count_++];
        std::memcpy(r.pixels.data(), pixels, mode13h_size);
        r.instant = cadence_.instant(k);
        if (kept_count_ < 3) return true;
        if (!write_image(kept_[0].pixels.data(), kept_[1].instant - kept_[0].instant))
            return fail(gif_->Error, error);
        std::rotate(kept_.begin(), kept_.begin() + 1, kept_.end());
        --kept_count_;
        return true;
    }

    bool finish(std::string& error) override {
        if (!gif_) return fail(E_GIF_ERR_NOT_WRITEABLE, error);
        if (kept_count_ == 0) {
            abandon();
            error =
                showable(output_.path()) + ": no frame was presented, so there is no GIF to write";
            return false;
        }
        // The last frame lasts until the run ended. Too close to the end to last 2 hundredths,
        // it is dropped and the one before lasts the longer.
        std::int64_t end = cadence_.instant(presented_);
        bool ok = true;
        if (kept_count_ == 2 && end - kept_[1].instant < GifCadence::minimum_delay) {
            ok = write_image(kept_[0].pixels.data(), end - kept_[0].instant);
        } else {
            if (kept_count_ == 2)
                ok = write_image(kept_[0].pixels.data(), kept_[1].instant - kept_[0].instant);
            const Kept& r = kept_[kept_count_ - 1];
            ok = ok &&
                 write_image(r.pixels.data(), std::max(end - r.instant, GifCadence::minimum_delay));
        }
        int code = ok ? E_GIF_SUCCEEDED : gif_->Error;
        int closing = E_GIF_SUCCEEDED;
        if (EGifCloseFile(gif_, &closing) != GIF_OK && ok) ok = false, code = closing;
        gif_ = nullptr;
        // giflib does not check the write of the trailer: the output tells.
        if (!ok || !write_error_.empty()) return fail(code, error);
        return output_.finish(error);
    }

    void abandon() override {
        if (gif_) {
            abandon_ = true; // the trailer giflib writes on closing goes nowhere
            EGifCloseFile(gif_, nullptr);
            gif_ = nullptr;
        }
        output_.abandon();
    }

  private:
    struct Kept {
        std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(mode13h_size);
        std::int64_t instant = 0;
    };

    static int write_bytes(GifFileType* gif, const GifByteType* bytes, int size) {
        auto* e = static_cast<GifRecorder*>(gif->UserData);
        if (e->abandon_ || !e->write_error_.empty()) return 0;
        if (!e->output_.write(bytes, std::size_t(size), e->write_error_)) return 0;
        return size;
    }

    // The cause of a failure: the output's own when a write failed, else giflib's.
    bool fail(int code, std::string& error) {
        error = write_error_.empty()
                    ? showable(output_.path()) + ": cannot encode GIF: " + gif_error(code)
                    : write_error_;
        abandon();
        return false;
    }

    // The application extension that makes browsers play the animation for ever.
    bool loop() {
        static const GifByteType repetitions[3] = {1, 0, 0}; // sub-block 1, count 0: for ever
        return EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
               EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_OK &&
               EGifPutExtensionBlock(gif_, 3, repetitions) == GIF_OK &&
               EGifPutExtensionTrailer(gif_) == GIF_OK;
    }

    bool write_image(const std::uint8_t* pixels, std::int64_t delay) {
        Zone z = written_ > 0 ? changed_zone(seen_.data(), pixels) : whole_image;
        // A GIF frame holds at least one pixel: the corner one when nothing changed.
        if (is_empty(z)) z = {0, 0, 1, 1};
        int x = z.left, y0 = z.top, l = z.right - z.left, h = z.bottom - z.top;
        rectangle_.clear();
        for (int y = y0; y < z.bottom; ++y) {
            const std::uint8_t* line = pixels + std::size_t(y) * width + x;
            rectangle_.insert(rectangle_.end(), line, line + l);
            std::memcpy(seen_.data() + std::size_t(y) * width + x, line, std::size_t(l));
        }
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.UserInputFlag = false;
        gcb.DelayTime = int(std::min<std::int64_t>(delay, 65535));
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType control[4];
        EGifGCBToExtension(&gcb, control);
        ++written_;
        return EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK &&
               EGifPutImageDesc(gif_, x, y0, l, h, false, nullptr) == GIF_OK &&
               EGifPutLine(gif_, rectangle_.data(), int(rectangle_.size())) == GIF_OK;
    }

    OutputFile output_;
    GifFileType* gif_ = nullptr;
    bool abandon_ = false;
    std::string write_error_;
    GifCadence cadence_{0};
    std::uint64_t presented_ = 0;
    std::array<Kept, 3> kept_;
    int kept_count_ = 0;
    std::vector<std::uint8_t> seen_ =
        std::vector<std::uint8_t>(mode13h_size); // what a viewer shows
    std::vector<std::uint8_t> rectangle_;
    std::uint64_t written_ = 0;
};

} // namespace
} // namespace pc::record

namespace pc {

std::unique_ptr<Recorder> make_gif_recorder() { return std::make_unique<record::GifRecorder>(); }

} // namespace pc
