// The headless display: shows nothing and has no keys; the run ends through the keyboard poll's
// other sources (CUBES_FRAMES, redirected input, a signal).
#include "platform/linux/display/display.h"

namespace pc {
namespace {

class HeadlessDisplay final : public Display {
  public:
    bool open(const Settings&, const char*, std::string&) override { return true; }
    bool show(const std::uint8_t*, std::string&) override { return true; }
    bool key() override { return false; }
    void close() override {}
};

} // namespace

std::unique_ptr<Display> make_headless_display() { return std::make_unique<HeadlessDisplay>(); }

} // namespace pc
