// The settings parser with any bytes as the values of a machine's settings: the first byte says
// which machine (its low bits) and which of its settings are set (the others), the rest gives
// their values one after another, split at zero bytes (except in a page's address, where %00
// gives a zero byte: there a value ends at the byte 0xff instead). It takes exactly the
// documented values and refuses anything else with one printable line that names a setting it
// refuses.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/common/settings.h"
#include "tests/support/settings_oracle.h"

namespace {

support::GivenSettings given;

[[noreturn]] void failure(const char* what, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", what, message.c_str());
    for (const auto& [name, v] : given)
        std::fprintf(stderr, "  %s='%s'\n", name.c_str(), v.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    given.clear();
    if (size == 0) return 0;
    const pc::Platform machines[] = {pc::Platform::standin, pc::Platform::dos, pc::Platform::web,
                                     pc::Platform::standin};
    pc::Platform machine = machines[data[0] & 3];
    const char end = machine == pc::Platform::web ? char(0xff) : '\0';
    auto names = support::setting_names(machine);
    std::size_t i = 1;
    for (std::size_t k = 0; k < names.size(); k++) {
        if (!(data[0] & (4u << k))) continue;
        std::string v;
        while (i < size && char(data[i]) != end) v += char(data[i++]);
        ++i;
        given.push_back({names[k], v});
    }
    pc::Settings r;
    char message[4608];
    bool ok = pc::read_settings(machine, support::source_of(given), r, message, sizeof message);
    bool expected = true;
    for (const auto& [name, v] : given)
        expected = expected && support::acceptable_setting(machine, name, v);
    if (ok != expected) failure(ok ? "accepted" : "refused", message);
    if (ok) return 0;
    std::string line = message;
    for (unsigned char c : line)
        if (c < 0x20 || c >= 0x7f) failure("unprintable message", line);
    auto equal = line.find('=');
    std::string name = equal == std::string::npos ? "" : line.substr(0, equal);
    bool named = false;
    for (const auto& [n, v] : given)
        named = named || (n == name && !support::acceptable_setting(machine, n, v));
    if (!named) failure("message names no refused setting", line);
    return 0;
}
