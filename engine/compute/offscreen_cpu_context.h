// Rendering in system memory with the CPU: the context for the render
// device "cpu" and the fallback where no GPU context can be made. It has no
// display surface; its size is that of the image read back.
#pragma once

#include <cstdint>

#include "engine/compute/offscreen_context.h"

namespace qor::compute {

class OffscreenCPUContext final : public IOffscreenContext {
 public:
  OffscreenCPUContext(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {}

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
  // Copies the image drawn last, top row first. Until something has been
  // drawn the buffer is left as it is.
  void readPixelsInto(types::Data& buffer) override;

 private:
  std::uint32_t width_;
  std::uint32_t height_;
};

}  // namespace qor::compute
