// The texts that refuse an SVG document beyond the budget of its
// DecodeLimits, each naming its setting.
#pragma once

#include <cstdint>
#include <string>

namespace qor::gfx::svg_pass {

std::string tooManyElements(std::uint64_t limit);
std::string tooMuchText(std::uint64_t limit);
std::string runTooLong(std::uint64_t limit);

}  // namespace qor::gfx::svg_pass
