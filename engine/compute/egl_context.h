// GPU contexts: desktop OpenGL through EGL. OffscreenEGLContext draws
// without a window (a 1 x 1 pixel buffer keeps it current; the image lives in
// a framebuffer of its own that can be read back), WindowEGLContext draws
// into a native window and presents with a buffer swap.
//
// The EGL handles are kept as plain pointers so that this header needs no
// EGL (and no windowing system) headers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/compute/compute_context.h"
#include "engine/compute/offscreen_context.h"
#include "engine/result/result.h"

namespace qor::compute {

using EGLDisplayHandle = void*;
using EGLContextHandle = void*;
using EGLSurfaceHandle = void*;
using EGLConfigHandle = void*;
using EGLAttribute = std::int32_t;

// The name of an EGL error code as the engine reports it ("UNKNOWN" for
// codes without one).
std::string_view eglErrorName(std::int32_t code);

// Chooses a configuration with exactly the given red, green and blue sizes
// that renders with desktop OpenGL into pixel buffers, preferring one whose
// alpha size matches too; configurations with less depth or stencil than
// asked for are skipped. Success without a configuration when none
// qualifies. Errors: "COMPUTE.EGL_OPERATION_FAILED" ("choose config"),
// "COMPUTE.EGL_NO_CONFIGS_MATCH".
Result<std::optional<EGLConfigHandle>> eglChooseConfigMatchRequirements(EGLDisplayHandle display, EGLAttribute red,
                                                                         EGLAttribute green, EGLAttribute blue,
                                                                         EGLAttribute alpha, EGLAttribute depth,
                                                                         EGLAttribute stencil,
                                                                         const std::vector<EGLAttribute>& extra);

class BaseEGLContext : public IOpenGLContext {
 public:
  // What a context that made its own surface and context gives up for
  // another one to take over: current on no thread, with its hold on the
  // display, and the display's colour-space answers.
  struct Handles {
    EGLDisplayHandle display = nullptr;
    EGLSurfaceHandle surface = nullptr;
    EGLContextHandle context = nullptr;
    std::unordered_map<WorkingColorSpace, ColorSpaceSupport> colorSpaceSupport;
  };
  // Destroys handles no context took over, and lets go of their display.
  static void destroyHandles(Handles& handles);

  BaseEGLContext() = default;
  BaseEGLContext(const BaseEGLContext&) = delete;
  BaseEGLContext& operator=(const BaseEGLContext&) = delete;
  ~BaseEGLContext() override;

  // Opens the display (the default one, or the surfaceless platform where
  // there is no window system), makes surface and context and makes them
  // current. With a share context, that context is used instead of a new
  // one. Errors: "COMPUTE.EGL_NO_DISPLAY", "COMPUTE.EGL_OPERATION_FAILED",
  // "COMPUTE.SKIA_GL_INTERFACE_INVALID" (the driver lacks OpenGL entry
  // points) and those of initDisplaySurfaceAndContext.
  Result<void> init(std::uint32_t width, std::uint32_t height, EGLContextHandle share);
  // Replaces surface and context by new ones for the colour space.
  // Errors: "COMPUTE.EGL_NO_CONFIGS_MATCH", "COMPUTE.EGL_CREATE_SURFACE_FAILED",
  // "COMPUTE.EGL_OPERATION_FAILED" ("bind API"), "COMPUTE.EGL_CREATE_CONTEXT_FAILED".
  Result<void> initDisplaySurfaceAndContext(WorkingColorSpace colorSpace, EGLContextHandle share);

  void setSize(std::uint32_t width, std::uint32_t height) override;
  std::uint32_t getWidth() const override { return width_; }
  std::uint32_t getHeight() const override { return height_; }
  float getPixelRatio() const override { return 1.0f; }
  std::any getDisplayFramebuffer() override { return std::any(0u); }
  void runLoop(std::function<bool()> frame) override { runFrameLoop(frame); }
  void swapBuffers() override;
  std::any getNativeContext() override { return std::any(static_cast<void*>(context_)); }
  ColorSpaceSupport supportsWorkingColorSpace(WorkingColorSpace colorSpace) override;
  // The drawing layer rasterises on the CPU, so a GL context's offscreen
  // surfaces are raster surfaces as well.
  std::shared_ptr<gfx::Surface> createOffscreenSurface(std::int32_t width, std::int32_t height,
                                                       WorkingColorSpace colorSpace) override;
  // A raster surface of the context's size, kept until the size changes:
  // the drawing layer draws on the CPU, and flushCanvas hands the pixels to
  // the GPU.
  gfx::Canvas* getCanvas(WorkingColorSpace colorSpace) override;

  EGLDisplayHandle display() const { return display_; }
  EGLSurfaceHandle surface() const { return surface_; }
  // Makes this context current on the calling thread unless it already is;
  // false when it has no context or EGL refuses.
  bool makeCurrent();
  // Takes over the handles another context gave up, of an image of the
  // given size, and makes them current. False when EGL refuses: the handles
  // are destroyed then and this context is left as it was made.
  bool adoptHandles(Handles handles, std::uint32_t width, std::uint32_t height);

 protected:
  // Extra attributes for the configuration choice.
  virtual void appendConfigAttributes(std::vector<EGLAttribute>& /*attributes*/) {}
  // Makes the display surface; none by default.
  virtual EGLSurfaceHandle createSurface(EGLConfigHandle /*config*/, WorkingColorSpace /*colorSpace*/) {
    return nullptr;
  }
  // Whether a Display P3 display surface can be made.
  virtual bool supportsDisplayP3Surface() { return false; }

  // The float configuration of a Display P3 surface (16 bits a channel,
  // with alpha if there is one), when the display offers one.
  std::optional<EGLConfigHandle> chooseDisplayP3Config();
  // Whether the display's extension string lists `name`.
  bool hasDisplayExtension(std::string_view name) const;
  // Gives up this context's handles when it made surface and context itself
  // and can make them current on the calling thread (a context current on
  // another thread stays this context's, to be destroyed as usual); this
  // context holds nothing afterwards. Leaves no context current here.
  std::optional<Handles> releaseHandles();

  EGLContextHandle context_ = nullptr;
  EGLContextHandle shareContext_ = nullptr;
  EGLDisplayHandle display_ = nullptr;
  EGLSurfaceHandle surface_ = nullptr;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  WorkingColorSpace colorSpace_ = WorkingColorSpace::sRGB;
  std::unordered_map<WorkingColorSpace, ColorSpaceSupport> colorSpaceSupport_;
  // The raster image behind getCanvas.
  std::shared_ptr<gfx::Surface> canvasSurface_;

 private:
  Result<void> openDisplay();

  bool displayHeld_ = false;
};

class OffscreenEGLContext final : public BaseEGLContext, public IOffscreenContext {
 public:
  OffscreenEGLContext();
  ~OffscreenEGLContext() override;

  // Resizes the framebuffer's texture along with the image.
  void setSize(std::uint32_t width, std::uint32_t height) override;
  // The framebuffer that holds the image, made with a texture of the
  // context's size on the first call.
  std::any getDisplayFramebuffer() override;
  // Rows arrive bottom row first, as OpenGL reads them.
  void readPixelsInto(types::Data& buffer) override;
  // Uploads the canvas's pixels into the framebuffer's texture, bottom row
  // first, so that the framebuffer holds the frame as OpenGL would have
  // drawn it.
  void flushCanvas() override;

 protected:
  EGLSurfaceHandle createSurface(EGLConfigHandle config, WorkingColorSpace colorSpace) override;
  bool supportsDisplayP3Surface() override;

 private:
  void allocateTexture();

  unsigned framebuffer_ = 0;
  unsigned texture_ = 0;
};

class WindowEGLContext final : public BaseEGLContext {
 public:
  explicit WindowEGLContext(unsigned long nativeWindow) : nativeWindow_(nativeWindow) {}

  std::any getDisplayFramebuffer() override { return std::any(0u); }

 protected:
  EGLSurfaceHandle createSurface(EGLConfigHandle config, WorkingColorSpace colorSpace) override;
  bool supportsDisplayP3Surface() override;

 private:
  unsigned long nativeWindow_;
};

}  // namespace qor::compute
