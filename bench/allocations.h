// Counts every heap allocation the process makes, from any library and any thread, so the
// frame loop can be shown to make none.
#pragma once

#include <cstdint>

namespace bench {

std::uint64_t allocations();

} // namespace bench
