// What the animation library cannot draw safely, judged from a Lottie
// animation's JSON before the library sees it. The library recurses per
// nested JSON value, shape group and precomposition, builds a drawing item
// for every shape, every copy a repeater makes and every layer of every use
// of a precomposition, builds every outline again for each copy and for
// each fill and stroke that paints it, never ends a dash pattern whose
// dash is negative, and cuts the whole of an outline into dashes. An
// animation whose JSON nests deeper than kLottieMaxJsonDepth, whose groups
// and precompositions nest deeper than kLottieMaxDepth, whose drawing items
// number more than the limits' maxLottieItems, whose frame builds more
// points of outlines than the limits' maxLottiePoints, whose frame
// rasterises outlines longer than the limits' maxLottieOutlineLength (the
// library's rasteriser walks every pixel an outline spans, inside the frame
// or not), that has a dash of negative length (a keyframe's easing counted
// at its farthest) or a dash pattern that would cut its outlines into more
// than the limits' maxLottieDashes dashes is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/gfx/codec/image_decoding.h"

namespace qor::gfx {

// Deep enough for any animation (a shape group takes two JSON levels);
// shallow enough for the parsers' recursion on a small stack.
inline constexpr int kLottieMaxJsonDepth = 1024;
// Shape groups within groups, precompositions within precompositions.
inline constexpr int kLottieMaxDepth = 256;

// Why the animation is refused, or nothing. JSON that does not parse is left
// to the library to refuse.
std::optional<std::string> refusedLottieContent(std::string_view json, const DecodeLimits& limits);

}  // namespace qor::gfx
