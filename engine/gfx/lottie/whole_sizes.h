// The sizes of a Lottie animation that the animation library reads as
// integers only: the animation's "w" and "h", a precomposition's or image
// asset's "w" and "h", a layer's "w" and "h" (of a precomposition layer)
// and "sw" and "sh" (of a solid). Animation tools write them as decimals
// too ("w": 100.0, "h": 50.5), which the library refuses outright; they are
// given to it truncated toward zero, as the animation's size reads (99.9 x
// 50.5 is 99 x 50). A value beyond 32 bits is left as it is (and refused).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qor::gfx {

// The JSON written again with those sizes as integers; nothing when every
// one is an integer already, or when the JSON does not parse as an object.
std::optional<std::string> withWholeSizes(std::string_view json);

}  // namespace qor::gfx
