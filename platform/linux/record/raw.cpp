// Every presented frame as its mode 13h palette indices, one after another.
#include "platform/mode13h.h"
#include "platform/linux/record/output_file.h"
#include "platform/linux/record/recorder.h"

namespace pc::record {
namespace {

class RawRecorder final : public Recorder {
  public:
    bool open(const std::string& path, const Settings&, std::string& error) override {
        return output_.open(path, error);
    }
    bool image(const std::uint8_t* pixels, std::string& error) override {
        return output_.write(pixels, mode13h_size, error);
    }
    bool finish(std::string& error) override { return output_.finish(error); }
    void abandon() override { output_.abandon(); }

  private:
    OutputFile output_;
};

} // namespace
} // namespace pc::record

namespace pc {

std::unique_ptr<Recorder> make_raw_recorder() { return std::make_unique<record::RawRecorder>(); }

} // namespace pc
