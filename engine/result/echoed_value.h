// How a value from outside (a name, a key, a URI, a text) appears when a
// message echoes it: whole up to kEchoedValueLimit characters, else its first
// kEchoedValueLimit characters followed by "…". Error messages and warnings
// use it for every value they echo, so a huge argument never makes a huge
// message or floods standard error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qor {

inline constexpr std::size_t kEchoedValueLimit = 200;

// Counts UTF-8 characters (code points), never cuts inside one; bytes that
// are not valid UTF-8 count one each.
std::string echoedValue(std::string_view value);

// Whether the catalogue placeholder `name` carries a list that the engine
// makes itself (the valid names a message offers: "properties", "members",
// "validValues", "choices"). Messages place such lists whole; every other
// text parameter is a value from outside and is echoed.
bool isEngineMadeList(std::string_view name);

}  // namespace qor
