// The engine service through which rendering code reaches the compute
// context. Registered only when the engine has a context.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "engine/compute/compute_context.h"
#include "engine/core/service.h"
#include "engine/result/result.h"

namespace qor::compute {

class SkiaComputeService final : public core::Service<SkiaComputeService> {
 public:
  explicit SkiaComputeService(std::shared_ptr<IComputeContext> context) : context_(std::move(context)) {}

  // The engine's context; never empty while the engine renders.
  const std::shared_ptr<IComputeContext>& context() const { return context_; }

  // Scales a requested surface size down, keeping its aspect ratio, so that
  // neither side exceeds what the context can render; every side below 2
  // comes back as 1.
  void clampToMaxSurfaceSize(std::int32_t& width, std::int32_t& height) const;

  // The side limit of a context that names none of its own.
  static constexpr std::int32_t kDefaultMaxSurfaceSize = 16384;
  // Scales a size down, keeping its aspect ratio, so that neither side
  // exceeds `limit`; every side below 2 comes back as 1.
  static void clampToSurfaceLimit(std::int32_t limit, std::int32_t& width, std::int32_t& height);

  // Whether the context can render in the colour space. Errors:
  // "COMPUTE.COLOR_SPACE_UNSUPPORTED_BY_ENGINE",
  // "COMPUTE.COLOR_SPACE_DISPLAY_UNSUPPORTED",
  // "COMPUTE.COLOR_SPACE_BIT_DEPTH_UNSUPPORTED".
  Result<bool> supportsWorkingColorSpace(WorkingColorSpace colorSpace) const;

  // Whether tagged frames are presented.
  bool blitEnabled = true;
  // The colour space the scene is rendered in.
  WorkingColorSpace workingColorSpace = WorkingColorSpace::sRGB;

 private:
  std::shared_ptr<IComputeContext> context_;
};

}  // namespace qor::compute
