// The settings parser with any bytes as the values of the CUBES_ variables: the first byte says
// which are set, the rest gives their values one after another, split at zero bytes (which an
// environment value cannot hold). It takes exactly the documented values and refuses anything
// else with one printable line that names a setting it refuses.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/common/settings.h"
#include "tests/support/oracle.h"

namespace {

using support::setting_names;
auto& values = support::setting_values;
constexpr auto read = support::read_setting;

[[noreturn]] void failure(const char* what, const std::string& error) {
    std::fprintf(stderr, "%s: %s\n", what, error.c_str());
    for (const auto& [name, v] : values)
        std::fprintf(stderr, "  %s='%s'\n", name.c_str(), v.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    values.clear();
    if (size == 0) return 0;
    unsigned choice = data[0];
    std::size_t i = 1;
    for (int k = 0; k < 6; k++) {
        if (!(choice & (1u << k))) continue;
        std::string v;
        while (i < size && data[i] != 0) v += char(data[i++]);
        ++i;
        values[setting_names[k]] = v;
    }
    pc::Settings r;
    std::string error;
    bool ok = pc::read_settings(read, r, error);
    bool expected = true;
    for (const auto& [name, v] : values)
        expected = expected && support::acceptable_setting(name, v);
    if (ok != expected) failure(ok ? "accepted" : "refused", error);
    if (ok) return 0;
    for (unsigned char c : error)
        if (c < 0x20 || c >= 0x7f) failure("unprintable message", error);
    auto equal = error.find('=');
    if (equal == std::string::npos || !values.count(error.substr(0, equal)) ||
        support::acceptable_setting(error.substr(0, equal), values[error.substr(0, equal)]))
        failure("message names no refused setting", error);
    return 0;
}
