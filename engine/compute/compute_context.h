// The compute context: what the engine draws on (a GPU surface through EGL,
// a GLFW window of the embedding program, CPU memory, or nothing), and the
// values its operations use. Every context is held through
// std::shared_ptr<IComputeContext>; the factory that makes them is in
// engine/compute/context_factory.h.
//
// A context offers its size, frame loop, presentation, native handles,
// display framebuffer, colour-space answers, the canvas of its display image
// and offscreen drawing surfaces.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/gfx/core/gfx_fwd.h"
#include "engine/model/compute/context_type.h"

namespace qor::gfx {
class Surface;
}  // namespace qor::gfx

namespace qor::compute {

// The colour space the engine renders in. Carried as a plain 32-bit value:
// 1 is a space no context of this engine supports, and values above 2 are
// treated like DisplayP3 wherever a context maps them to a gamut.
enum class WorkingColorSpace : std::uint32_t { sRGB = 0, DisplayP3 = 2 };

// The answer of IComputeContext::supportsWorkingColorSpace.
enum class ColorSpaceSupport : std::int32_t {
  Supported = 0,
  UnsupportedByEngine = 1,
  DisplayUnsupported = 2,
  BitDepthUnsupported = 3,
};

// What kind of device a context renders with.
enum class ComputeBackend : std::int32_t { OpenGL = 1, CPU = 3, None = 4 };

class IComputeContext {
 public:
  virtual ~IComputeContext() = default;

  // Size of the display image in pixels.
  virtual void setSize(std::uint32_t width, std::uint32_t height) = 0;
  virtual std::uint32_t getWidth() const = 0;
  virtual std::uint32_t getHeight() const = 0;
  // Device pixels per logical pixel.
  virtual float getPixelRatio() const = 0;
  // The OpenGL framebuffer holding the display image, as an unsigned name
  // (0 is the surface's default framebuffer).
  virtual std::any getDisplayFramebuffer() = 0;
  // Calls `frame` until it returns false. An empty function throws
  // std::bad_function_call.
  virtual void runLoop(std::function<bool()> frame) = 0;
  // Presents the display image; nothing where there is nothing to present.
  virtual void swapBuffers() = 0;
  // The native rendering context handle (void* for EGL, GLFWwindow* for
  // GLFW) or an int where there is none.
  virtual std::any getNativeContext() = 0;
  virtual ComputeBackend getBackend() const = 0;
  // sRGB is supported everywhere; by default nothing else is.
  virtual ColorSpaceSupport supportsWorkingColorSpace(WorkingColorSpace colorSpace) {
    return colorSpace == WorkingColorSpace::sRGB ? ColorSpaceSupport::Supported
                                                 : ColorSpaceSupport::UnsupportedByEngine;
  }
  // A limit on texture sizes the context imposes on its own; none by default.
  virtual std::optional<std::int32_t> getMaxTextureSize() const { return std::nullopt; }
  // The context's offscreen canvas of that size, kept until another size is
  // asked for; null when the context has none or it cannot be allocated.
  virtual gfx::Canvas* getOffscreenCanvas(std::int32_t /*width*/, std::int32_t /*height*/,
                                          WorkingColorSpace /*colorSpace*/) {
    return nullptr;
  }
  // The canvas of the display image, of the context's size: what the scene
  // render system draws an interactive frame into. Null when the context has
  // no display image or it cannot be allocated.
  virtual gfx::Canvas* getCanvas(WorkingColorSpace /*colorSpace*/) { return nullptr; }
  // Makes what was drawn into the canvas of getCanvas the display image
  // (an upload where the display image is not the canvas's own memory);
  // nothing by default.
  virtual void flushCanvas() {}
  // A new surface to draw into offscreen; null when the context makes none
  // or it cannot be allocated.
  virtual std::shared_ptr<gfx::Surface> createOffscreenSurface(std::int32_t /*width*/, std::int32_t /*height*/,
                                                               WorkingColorSpace /*colorSpace*/) {
    return nullptr;
  }

 protected:
  // The frame loop shared by every context that runs it itself.
  static void runFrameLoop(const std::function<bool()>& frame) {
    while (frame()) {
    }
  }
};

// The OpenGL contexts (EGL and GLFW).
class IOpenGLContext : public virtual IComputeContext {
 public:
  ComputeBackend getBackend() const override { return ComputeBackend::OpenGL; }
};

// A context that draws nothing.
class DummyComputeContext : public virtual IComputeContext {
 public:
  void setSize(std::uint32_t /*width*/, std::uint32_t /*height*/) override {}
  std::uint32_t getWidth() const override { return 0; }
  std::uint32_t getHeight() const override { return 0; }
  float getPixelRatio() const override { return 1.0f; }
  std::any getDisplayFramebuffer() override { return std::any(1); }
  void runLoop(std::function<bool()> frame) override { runFrameLoop(frame); }
  void swapBuffers() override {}
  std::any getNativeContext() override { return std::any(1); }
  ComputeBackend getBackend() const override { return ComputeBackend::None; }
};

}  // namespace qor::compute
