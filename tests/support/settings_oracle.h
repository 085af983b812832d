// The settings as each machine documents them, judged by patterns of the documented values
// rather than by the parser's own code, and a machine's settings given as a list of name=value
// pairs, for the settings parser's tests and fuzz target.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/common/settings.h"

namespace support {

// The names a machine takes its settings by.
std::vector<std::string> setting_names(pc::Platform machine);

// Whether value reads as the setting name documents on that machine; a name the machine does
// not take is ignored, and so acceptable.
bool acceptable_setting(pc::Platform machine, const std::string& name, const std::string& value);

// Settings given in order, names and values of any bytes.
using GivenSettings = std::vector<std::pair<std::string, std::string>>;

// The list as the parser's source; it must outlive the reading.
pc::Source source_of(const GivenSettings& given);

} // namespace support
