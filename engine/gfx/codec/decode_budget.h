// Holding what a decode takes (a DecodePlan) against the decode budget of
// DecodeLimits.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "engine/gfx/codec/image_decoding.h"

namespace qor::gfx {

// pixels x perPixel, or the largest value when the product does not fit.
std::uint64_t saturatedBytes(std::uint64_t pixels, std::uint64_t perPixel);
// a + b, or the largest value when the sum does not fit.
std::uint64_t saturatedSum(std::uint64_t a, std::uint64_t b);
// width x height, 0 when either is not positive.
std::uint64_t pixelCount(std::int64_t width, std::int64_t height);

// The plan when the limits allow it, else why not.
std::expected<DecodePlan, std::string> withinBudget(const DecodePlan& plan, const DecodeLimits& limits);

}  // namespace qor::gfx
