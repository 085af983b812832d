// PNG recordings: 320x200, 8-bit indexed through the default palette. A path with an integer
// field gives one file per presented frame, numbered from 0; a plain path gives the last one.
#include <csetjmp>
#include <cstring>
#include <png.h>
#include <sys/stat.h>
#include <vector>

#include "platform/common/palette.h"
#include "platform/linux/record/output_file.h"
#include "platform/linux/record/png_file.h"
#include "platform/linux/record/recorder.h"
#include "platform/linux/run/showable.h"
#include "platform/mode13h.h"

namespace pc::record {
namespace {

// The path's integer field, taken apart once so that naming a frame formats nothing the user
// wrote.
struct Pattern {
    std::string before, after;
    bool zeros = false;
    std::size_t min_digits = 0;

    std::string name(std::uint64_t number) const {
        std::string digits = std::to_string(number);
        if (digits.size() < min_digits)
            digits.insert(0, min_digits - digits.size(), zeros ? '0' : ' ');
        return before + digits + after;
    }
};

Pattern split(const std::string& path) {
    Pattern m;
    std::size_t i = path.find('%');
    m.before = path.substr(0, i);
    std::size_t j = i + 1;
    if (path[j] == '0') m.zeros = true, ++j;
    while (path[j] >= '0' && path[j] <= '9')
        m.min_digits = m.min_digits * 10 + std::size_t(path[j++] - '0');
    m.after = path.substr(j + 1);
    return m;
}

struct Writing {
    OutputFile* output;
    std::string error; // the cause of a failed write, when the output failed
};

void write_bytes(png_structp png, png_bytep bytes, png_size_t size) {
    auto* e = static_cast<Writing*>(png_get_io_ptr(png));
    if (!e->output->write(bytes, size, e->error)) png_error(png, "write failed");
}

void empty(png_structp) {}

void on_error(png_structp png, png_const_charp message) {
    auto* e = static_cast<Writing*>(png_get_error_ptr(png));
    if (e->error.empty())
        e->error = showable(e->output->path()) + ": cannot encode PNG: " + message;
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// libpng reports failures by a long jump: no object with a destructor may live in this frame.
bool encode(png_structp png, png_infop info, const std::uint8_t* pixels, int width, int height,
            const png_color* colours) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 256);
    // Filters do not help indexed pictures; the deflater does all the work.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, pixels + std::size_t(y) * width);
    png_write_end(png, info);
    return true;
}

// Writes one whole picture into an opened output and puts it in place.
bool write_picture(OutputFile& output, const std::uint8_t* pixels, int width, int height,
                   std::string& error) {
    static const std::vector<png_color> colours = [] {
        std::vector<png_color> c;
        for (const Colour& p : vga_palette) c.push_back({p.r, p.g, p.b});
        return c;
    }();
    Writing e{&output, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &e, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    if (!info) {
        e.error = showable(output.path()) + ": cannot encode PNG: out of memory";
    } else {
        png_set_write_fn(png, &e, write_bytes, empty);
        ok = encode(png, info, pixels, width, height, colours.data());
    }
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        error = e.error;
        output.abandon();
        return false;
    }
    return output.finish(error);
}

class PngRecorder final : public Recorder {
  public:
    bool open(const std::string& path, const Settings& settings, std::string& error) override {
        bool field = false;
        if (!png_pattern(path.c_str(), path.size(), field)) {
            error = showable(path) + ": a PNG path holds at most one integer field (such as %04d) "
                                     "and no other %";
            return false;
        }
        path_ = path;
        per_frame_ = field;
        if (per_frame_)
            pattern_ = split(path);
        else
            last_.reserve(mode13h_size); // kept frame by frame, allocated once, here
        // The first file is created now, so that a path that cannot be made stops the run
        // before it starts.
        return (!per_frame_ || all_replaceable(settings, error)) && output_.open(name(0), error);
    }

    bool image(const std::uint8_t* pixels, std::string& error) override {
        if (!per_frame_) {
            last_.assign(pixels, pixels + mode13h_size);
            return true;
        }
        if (number_ > 0 && !output_.open(name(number_), error)) return false;
        ++number_;
        return write_picture(output_, pixels, mode13h_width, mode13h_height, error);
    }

    bool finish(std::string& error) override {
        if (per_frame_) {
            output_.abandon(); // opened for frame 0 and never written when there was none
            return true;
        }
        if (last_.empty()) {
            output_.abandon();
            error =
                showable(path_) + ": no frame was presented, so there is no last frame to write";
            return false;
        }
        return write_picture(output_, last_.data(), mode13h_width, mode13h_height, error);
    }

    void abandon() override { output_.abandon(); }

  private:
    // The files of an earlier sequence that this one would replace, as far as they run on
    // without a gap (and no further than the frames asked for), each tried as its frame will
    // be: one that could not be replaced stops the run before it starts, rather than half-way
    // with half the sequence new. Tried one at a time, before frame 0 is opened, as the last
    // resort knows of one output at a time.
    bool all_replaceable(const Settings& settings, std::string& error) {
        for (std::uint64_t n = 1; !settings.frames_set || n < settings.frames; ++n) {
            struct stat status;
            std::string next = name(n);
            if (stat(next.c_str(), &status) != 0) return true;
            // A named pipe is left to be waited for in its turn.
            if (S_ISFIFO(status.st_mode)) continue;
            OutputFile probe;
            if (!probe.open(next, error)) return false;
        }
        return true;
    }

    std::string name(std::uint64_t number) const {
        return per_frame_ ? pattern_.name(number) : path_;
    }

    std::string path_;
    bool per_frame_ = false;
    Pattern pattern_;
    std::uint64_t number_ = 0;
    std::vector<std::uint8_t> last_;
    OutputFile output_;
};

} // namespace
} // namespace pc::record

namespace pc {

bool write_png(const std::string& path, const std::uint8_t* pixels, int width, int height,
               std::string& error) {
    OutputFile output;
    if (!output.open(path, error)) return false;
    return record::write_picture(output, pixels, width, height, error);
}

std::unique_ptr<Recorder> make_png_recorder() { return std::make_unique<record::PngRecorder>(); }

} // namespace pc
