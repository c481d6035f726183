// The layers a Lottie animation defines, counted from its JSON text without
// building it: the objects of every array that is the value of a member
// named "layers", at any depth (the animation's own and its
// precompositions'). A member given twice counts twice. Text that is no
// JSON is counted as far as it reads; nesting deeper than
// kLottieMaxJsonDepth ends the count (the checks refuse it).
#pragma once

#include <cstdint>
#include <string_view>

namespace qor::gfx {

// The layers of `json`, counted up to one past `limit` (the scan stops
// there).
std::uint64_t countLottieLayers(std::string_view json, std::uint64_t limit);

}  // namespace qor::gfx
