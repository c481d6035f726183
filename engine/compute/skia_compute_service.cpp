/*
 * Fits requested surface sizes to the context's side limit and turns its answer on a colour space
 * into a result or a specific error. Both work without a context, using the default limit and
 * accepting every colour space.
 */
#include "engine/compute/skia_compute_service.h"

#include <algorithm>
#include <optional>

namespace qor::compute {

void SkiaComputeService::clampToMaxSurfaceSize(std::int32_t& width, std::int32_t& height) const {
  std::int32_t limit = kDefaultMaxSurfaceSize;
  if (context_) {
    // Every context draws on the CPU, so no GPU texture limit applies:
    // the context's own limit counts.
    if (const std::optional<std::int32_t> own = context_->getMaxTextureSize()) limit = *own;
  }
  clampToSurfaceLimit(limit, width, height);
}

void SkiaComputeService::clampToSurfaceLimit(std::int32_t limit, std::int32_t& width, std::int32_t& height) {
  if (width > limit || height > limit) {
    // The longer side sets one scale for both: with limit 16384, 32768 x 1000 becomes 16384 x 500.
    // Adding 0.5 rounds to nearest.
    const float scale = static_cast<float>(limit) / static_cast<float>(std::max(width, height));
    width = static_cast<std::int32_t>(static_cast<float>(width) * scale + 0.5f);
    height = static_cast<std::int32_t>(static_cast<float>(height) * scale + 0.5f);
  }
  // Catches zero and negative requests too, and thin sizes scaled to nothing: 40000 x 1 gives a
  // height of 0, raised to 1.
  if (width < 2) width = 1;
  if (height < 2) height = 1;
}

Result<bool> SkiaComputeService::supportsWorkingColorSpace(WorkingColorSpace colorSpace) const {
  if (!context_) return true;
  switch (context_->supportsWorkingColorSpace(colorSpace)) {
    case ColorSpaceSupport::UnsupportedByEngine:
      return makeError(ErrorId::COMPUTE_COLOR_SPACE_UNSUPPORTED_BY_ENGINE);
    case ColorSpaceSupport::DisplayUnsupported:
      return makeError(ErrorId::COMPUTE_COLOR_SPACE_DISPLAY_UNSUPPORTED);
    case ColorSpaceSupport::BitDepthUnsupported:
      return makeError(ErrorId::COMPUTE_COLOR_SPACE_BIT_DEPTH_UNSUPPORTED);
    default:
      return true;
  }
}

}  // namespace qor::compute
