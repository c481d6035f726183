/*
 * Counts pixels and bytes with results that stop at the largest value, and holds a decode's plan
 * against its limits. A product or sum that wrapped round could look small enough to pass such a
 * check.
 */
#include "engine/gfx/codec/decode_budget.h"

#include <limits>

namespace qor::gfx {

std::uint64_t saturatedBytes(std::uint64_t pixels, std::uint64_t perPixel) {
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  // Dividing finds the overflow before it happens; the test for 0 keeps the division valid.
  if (perPixel != 0 && pixels > most / perPixel) return most;
  return pixels * perPixel;
}

std::uint64_t saturatedSum(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t pixelCount(std::int64_t width, std::int64_t height) {
  // Comes before the casts, which would turn a negative side into a huge unsigned one.
  if (width <= 0 || height <= 0) return 0;
  return std::uint64_t(width) * std::uint64_t(height);
}

std::expected<DecodePlan, std::string> withinBudget(const DecodePlan& plan, const DecodeLimits& limits) {
  if (plan.width <= 0 || plan.height <= 0) return std::unexpected("The image has no pixels.");
  // A plan exactly at a limit passes.
  if (plan.workPixels > limits.maxPixels) {
    return std::unexpected("The image declares " + std::to_string(plan.workPixels) +
                           " pixels to decode, more than the decoder allows (" + std::to_string(limits.maxPixels) +
                           ").");
  }
  if (plan.peakBytes > limits.maxBytes) {
    return std::unexpected("Decoding the image takes " + std::to_string(plan.peakBytes >> 20) +
                           " MiB, more than the decoder allows (" + std::to_string(limits.maxBytes >> 20) + " MiB).");
  }
  return plan;
}

}  // namespace qor::gfx
