/*
 * Draws into a raster surface in memory and reads its pixels back. The constructor only records
 * the size; the surface is made when a canvas is first requested and kept until one of another
 * size is wanted. Reading back, getImageInfo and snapshot all use that surface, so they have no
 * image to give before then.
 */
#include "engine/compute/offscreen_cpu_context.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include "engine/compute/context_registrations.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/core/pixmap.h"
#include "engine/gfx/cairo/surface.h"

namespace qor::compute {

OffscreenCPUContext::OffscreenCPUContext(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {}
OffscreenCPUContext::~OffscreenCPUContext() = default;

std::optional<std::int32_t> OffscreenCPUContext::getMaxTextureSize() const { return gfx::Surface::kMaxSide; }

gfx::Canvas* OffscreenCPUContext::getOffscreenCanvas(std::int32_t width, std::int32_t height,
                                                      WorkingColorSpace colorSpace) {
  // A matching size returns the same surface with its earlier drawing still on it, whatever colour
  // space is asked for. Otherwise the old surface is let go even if making the new one fails, so
  // canvas pointers should be fetched again after a size change.
  if (surface_ && surface_->width() == width && surface_->height() == height) return surface_->getCanvas();
  surface_ = createOffscreenSurface(width, height, colorSpace);
  return surface_ ? surface_->getCanvas() : nullptr;
}

gfx::Canvas* OffscreenCPUContext::getCanvas(WorkingColorSpace colorSpace) {
  // The limits are compared as unsigned values before the casts below, since a width such as
  // 3000000000 would turn negative as a 32-bit signed number.
  if (width_ == 0 || height_ == 0 || width_ > std::uint32_t(gfx::Surface::kMaxSide) ||
      height_ > std::uint32_t(gfx::Surface::kMaxSide)) {
    return nullptr;
  }
  return getOffscreenCanvas(std::int32_t(width_), std::int32_t(height_), colorSpace);
}

std::shared_ptr<gfx::Surface> OffscreenCPUContext::createOffscreenSurface(std::int32_t width, std::int32_t height,
                                                                          WorkingColorSpace /*colorSpace*/) {
  return gfx::Surface::makeRaster(width, height);
}

void OffscreenCPUContext::readPixelsInto(types::Data& buffer) {
  if (!surface_ || !buffer.bytes || buffer.size == 0) return;
  // Never write past the buffer, whatever size it was made for.
  const std::uint32_t needed = pixelBufferSize(width_, height_);
  // A zero here means an empty image or one too large for a buffer.
  if (needed == 0 || needed > buffer.size) return;
  // The part both share; the rest of the buffer is left as it is.
  const int width = std::min<std::int64_t>(width_, surface_->width());
  const int height = std::min<std::int64_t>(height_, surface_->height());
  if (width <= 0 || height <= 0) return;
  const gfx::ImageInfo info = gfx::ImageInfo::make(width, height, gfx::ColorType::RGBA8888, gfx::AlphaType::Premul);
  // Rows are spaced by the context's width, not the shared width. With a 100 x 50 context and an
  // 80 x 60 surface, 80 x 50 pixels are copied at 400 bytes a row, and the last 80 bytes of each
  // row stay untouched.
  surface_->readPixels(gfx::Pixmap(info, buffer.bytes.get(), std::size_t{width_} * 4u), 0, 0);
}

gfx::ImageInfo OffscreenCPUContext::getImageInfo() const {
  if (!surface_) return gfx::ImageInfo{};
  return gfx::ImageInfo::make(surface_->width(), surface_->height(), gfx::ColorType::RGBA8888,
                              gfx::AlphaType::Premul);
}

std::shared_ptr<gfx::Image> OffscreenCPUContext::snapshot() const {
  return surface_ ? surface_->makeImageSnapshot() : nullptr;
}

namespace {

const ContextRegistry& offscreenCPURegistrar = registerContextCreator(
    static_cast<unsigned>(ContextType::OffscreenCPU),
    [](const std::any& argument) -> Result<std::shared_ptr<IComputeContext>> {
      // The argument has to hold exactly this tuple type; a tuple of two ints yields null and so
      // the empty success.
      const auto* size = std::any_cast<std::tuple<unsigned, unsigned>>(&argument);
      if (size == nullptr) return std::shared_ptr<IComputeContext>();
      return std::shared_ptr<IComputeContext>(
          std::make_shared<OffscreenCPUContext>(std::get<0>(*size), std::get<1>(*size)));
    });

}  // namespace

namespace detail {
const ContextRegistry& offscreenCPUContextRegistration() { return offscreenCPURegistrar; }
}  // namespace detail

}  // namespace qor::compute
