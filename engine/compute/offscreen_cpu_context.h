// Rendering in system memory with the CPU: the context for the render
// device "cpu" and the fallback where no GPU context can be made. It has no
// display surface; the renderer draws into its offscreen raster surface,
// whose size is that of the image read back.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/compute/offscreen_context.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/gfx/core/image_info.h"

namespace qor::compute {

class OffscreenCPUContext final : public IOffscreenContext {
 public:
  OffscreenCPUContext(std::uint32_t width, std::uint32_t height);
  ~OffscreenCPUContext() override;

  // The cached surface stays until getOffscreenCanvas asks for another size.
  void setSize(std::uint32_t width, std::uint32_t height) override {
    width_ = width;
    height_ = height;
  }
  std::uint32_t getWidth() const override { return width_; }
  std::uint32_t getHeight() const override { return height_; }
  float getPixelRatio() const override { return 1.0f; }
  std::any getDisplayFramebuffer() override { return std::any(0u); }
  void runLoop(std::function<bool()> frame) override { runFrameLoop(frame); }
  void swapBuffers() override {}
  std::any getNativeContext() override { return std::any(0); }
  ComputeBackend getBackend() const override { return ComputeBackend::CPU; }
  // The raster surfaces refuse sides beyond this.
  std::optional<std::int32_t> getMaxTextureSize() const override;

  // The canvas of the cached surface when it has the size asked for;
  // otherwise a new surface of that size replaces it. The colour space takes
  // no part: surfaces are 8-bit without a colour space.
  gfx::Canvas* getOffscreenCanvas(std::int32_t width, std::int32_t height, WorkingColorSpace colorSpace) override;
  // The cached surface at the context's size (see getOffscreenCanvas): the
  // display image that readPixelsInto copies.
  gfx::Canvas* getCanvas(WorkingColorSpace colorSpace) override;
  // A new raster surface, cleared to transparent; null for a size the
  // rasteriser refuses or memory that cannot be had.
  std::shared_ptr<gfx::Surface> createOffscreenSurface(std::int32_t width, std::int32_t height,
                                                       WorkingColorSpace colorSpace) override;

  // Copies the cached surface, top row first, as premultiplied RGBA into
  // the part of the context's width x height that it shares with the
  // surface. Nothing happens without a surface, for a buffer without
  // storage, or for one smaller than width x height x 4 bytes.
  void readPixelsInto(types::Data& buffer) override;
  // The cached surface's size as premultiplied RGBA; an empty info while
  // there is no surface.
  gfx::ImageInfo getImageInfo() const;
  // An immutable copy of what the cached surface holds; null without one.
  std::shared_ptr<gfx::Image> snapshot() const;

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  std::shared_ptr<gfx::Surface> surface_;
};

}  // namespace qor::compute
