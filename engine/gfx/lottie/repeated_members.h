// Members that an object of a Lottie animation's JSON gives more than once.
// The animation library reads every copy in turn: lists of shapes or masks
// given twice are joined, and a long name given twice is copied twice, the
// first copy never freed. The checks before the library
// (content_check.h) read the first copy, and JSON.parse, with which
// the web's players read animations, keeps the last. So an animation goes on
// with only the last copy of each member, and the checks and the library
// read the same animation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qor::gfx {

// The JSON written again without the copies of a member that come before
// its last one (which keeps its place); nothing when no object repeats a
// member, when the JSON does not parse, or when it nests deeper than
// kLottieMaxJsonDepth (which the checks refuse).
std::optional<std::string> withLastOfRepeatedMembers(std::string_view json);

}  // namespace qor::gfx
