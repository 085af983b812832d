// When each frame of a GIF begins. Browsers show a delay under 2 hundredths of a second as 10,
// so a GIF keeps every m-th presented frame, m the fewest frames that span 2 hundredths at the
// run's rate (every frame up to 50 Hz, every second one at the VGA's 70.086 Hz), and each kept
// frame lasts until the next one begins, both moments rounded to hundredths. Every frame of
// the GIF then begins within half a hundredth of the moment the run presented it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/common/settings.h"

namespace pc::record {

class GifCadence {
  public:
    static constexpr std::int64_t minimum_delay = 2;

    // A run without pacing is timed as if it ran at the VGA's rate.
    explicit GifCadence(double hz)
        : hz_(hz > 0 ? hz : vga_refresh),
          step_(std::max<std::uint64_t>(1, std::uint64_t(std::ceil(minimum_delay * hz_ / 100.0)))) {
    }

    // Hundredths of a second from the first presented frame to frame k, rounded.
    std::int64_t instant(std::uint64_t k) const { return std::llround(100.0 * double(k) / hz_); }

    bool keep(std::uint64_t k) const { return k % step_ == 0; }

  private:
    double hz_;
    std::uint64_t step_;
};

} // namespace pc::record
