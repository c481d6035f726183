/*
 * Draws into a texture attached to a framebuffer; the EGL surface itself is a 1 by 1 pbuffer that
 * serves only to make the context current. The first getDisplayFramebuffer call makes texture and
 * framebuffer and needs an existing context; setSize then reallocates the texture's storage. What
 * the CPU canvas holds reaches the texture through flushCanvas, and readPixelsInto copies the
 * framebuffer to the host's buffer. The destructor hands the EGL handles to the spare slot, where
 * the registered creator looks before it initialises a new context.
 */
#include <cstring>
#include <memory>
#include <new>
#include <tuple>

#include "engine/compute/context_registrations.h"
#include "engine/compute/egl_context.h"
#include "engine/compute/gl_functions.h"
#include "engine/compute/spare_offscreen_context.h"
#include "engine/gfx/core/image_info.h"
#include "engine/gfx/core/pixmap.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/utils/abort.h"

#define EGL_NO_X11
#include <EGL/egl.h>

namespace qor::compute {

OffscreenEGLContext::OffscreenEGLContext() = default;

// The GL objects go first, while the context can still be made current: the handles may live on in
// the spare slot, and the next engine would inherit a texture and framebuffer that nobody owns.
OffscreenEGLContext::~OffscreenEGLContext() {
  if ((framebuffer_ != 0 || texture_ != 0) && makeCurrent()) {
    const gl::Functions& f = gl::functions();
    if (framebuffer_ != 0) {
      f.bindFramebuffer(gl::kFramebuffer, 0);
      f.deleteFramebuffers(1, &framebuffer_);
    }
    if (texture_ != 0) {
      f.bindTexture(gl::kTexture2D, 0);
      f.deleteTextures(1, &texture_);
    }
  }
  if (auto handles = releaseHandles()) keepSpareOffscreenContext(std::move(*handles));
}

EGLSurfaceHandle OffscreenEGLContext::createSurface(EGLConfigHandle config, WorkingColorSpace /*colorSpace*/) {
  // The size is independent of the image, so a resize never has to replace this surface.
  const EGLint attributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display_, config, attributes);
  return surface == EGL_NO_SURFACE ? nullptr : surface;
}

// The config is looked for only once both extensions are present.
bool OffscreenEGLContext::supportsDisplayP3Surface() {
  return hasDisplayExtension("EGL_KHR_gl_colorspace") &&
         hasDisplayExtension("EGL_EXT_gl_colorspace_display_p3_passthrough") && chooseDisplayP3Config().has_value();
}

void OffscreenEGLContext::allocateTexture() {
  // Sizes come from the host: an empty image keeps the texture without
  // storage instead of ending the process.
  if (texture_ == 0 || width_ == 0 || height_ == 0) return;
  const gl::Functions& f = gl::functions();
  f.bindTexture(gl::kTexture2D, texture_);
  f.pixelStorei(gl::kUnpackAlignment, 1);
  f.texParameteri(gl::kTexture2D, gl::kTextureMinFilter, gl::kLinear);
  f.texParameteri(gl::kTexture2D, gl::kTextureMagFilter, gl::kNearest);
  f.texParameteri(gl::kTexture2D, gl::kTextureWrapS, gl::kClampToEdge);
  f.texParameteri(gl::kTexture2D, gl::kTextureWrapT, gl::kClampToEdge);
  const auto width = static_cast<gl::GLsizei>(width_);
  const auto height = static_cast<gl::GLsizei>(height_);
  // The colour space picks the channel type: 8-bit for sRGB, half float for Display P3. The null
  // pointer reserves storage without uploading, so the contents are undefined until something is
  // drawn.
  if (colorSpace_ == WorkingColorSpace::sRGB) {
    f.texImage2D(gl::kTexture2D, 0, static_cast<gl::GLint>(gl::kRGBA), width, height, 0, gl::kRGBA,
                 gl::kUnsignedByte, nullptr);
  } else if (colorSpace_ == WorkingColorSpace::DisplayP3) {
    f.texImage2D(gl::kTexture2D, 0, static_cast<gl::GLint>(gl::kRGBA), width, height, 0, gl::kRGBA, gl::kHalfFloat,
                 nullptr);
  }
}

// The texture keeps its name, so the framebuffer's attachment survives the resize, but its old
// contents are lost. Without a texture there is nothing to reallocate yet.
void OffscreenEGLContext::setSize(std::uint32_t width, std::uint32_t height) {
  BaseEGLContext::setSize(width, height);
  if (texture_ != 0 && makeCurrent()) allocateTexture();
}

std::any OffscreenEGLContext::getDisplayFramebuffer() {
  if (context_ == nullptr) utils::abortWithMessage("You need to call init() before getDisplayFramebuffer()");
  // Runs once; later calls return the same name. If the context cannot be made current, the result
  // is 0 and the next call tries again.
  if (framebuffer_ == 0 && makeCurrent()) {
    const gl::Functions& f = gl::functions();
    f.genTextures(1, &texture_);
    f.genFramebuffers(1, &framebuffer_);
    f.bindFramebuffer(gl::kFramebuffer, framebuffer_);
    allocateTexture();
    f.framebufferTexture2D(gl::kFramebuffer, gl::kColorAttachment0, gl::kTexture2D, texture_, 0);
    f.bindFramebuffer(gl::kFramebuffer, 0);
  }
  return std::any(framebuffer_);
}

void OffscreenEGLContext::readPixelsInto(types::Data& buffer) {
  if (!buffer.bytes || buffer.size == 0 || !makeCurrent()) return;
  // Never write past the buffer, whatever size it was made for.
  const std::uint32_t needed = pixelBufferSize(width_, height_);
  if (needed == 0 || needed > buffer.size) return;
  const gl::Functions& f = gl::functions();
  f.bindFramebuffer(gl::kFramebuffer, framebuffer_);
  f.finish();
  f.readBuffer(gl::kColorAttachment0);
  // Rows arrive bottom first, as OpenGL stores them, at four bytes a pixel: a 100 by 50 image
  // fills 20000 bytes.
  f.readPixels(0, 0, static_cast<gl::GLsizei>(width_), static_cast<gl::GLsizei>(height_), gl::kRGBA,
               gl::kUnsignedByte, buffer.bytes.get());
}

// Needs the null check on the context, because getDisplayFramebuffer aborts without one.
void OffscreenEGLContext::flushCanvas() {
  if (!canvasSurface_ || context_ == nullptr) return;
  const int width = canvasSurface_->width();
  const int height = canvasSurface_->height();
  // A canvas of an earlier size does not fit the texture.
  if (std::uint32_t(width) != width_ || std::uint32_t(height) != height_) return;
  // Called for its side effect: it makes the texture if no one has asked for the framebuffer yet.
  static_cast<void>(getDisplayFramebuffer());
  if (texture_ == 0 || !makeCurrent()) return;
  const std::size_t rowBytes = std::size_t(width) * 4u;
  // When memory is short the flush is skipped and the texture keeps what it had.
  std::unique_ptr<std::byte[]> pixels(new (std::nothrow) std::byte[rowBytes * std::size_t(height)]);
  if (!pixels) return;
  const gfx::ImageInfo info = gfx::ImageInfo::make(width, height, gfx::ColorType::RGBA8888, gfx::AlphaType::Premul);
  if (!canvasSurface_->readPixels(gfx::Pixmap(info, pixels.get(), rowBytes))) return;
  // OpenGL's first row is the bottom one.
  std::unique_ptr<std::byte[]> row(new (std::nothrow) std::byte[rowBytes]);
  if (!row) return;
  // Swaps rows from the outside in; with height 5 it swaps 0 with 4 and 1 with 3, and row 2 stays.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::byte* a = pixels.get() + rowBytes * std::size_t(top);
    std::byte* b = pixels.get() + rowBytes * std::size_t(bottom);
    std::memcpy(row.get(), a, rowBytes);
    std::memcpy(a, b, rowBytes);
    std::memcpy(b, row.get(), rowBytes);
  }
  const gl::Functions& f = gl::functions();
  f.bindTexture(gl::kTexture2D, texture_);
  f.pixelStorei(gl::kUnpackAlignment, 1);
  // Overwrites the existing storage in place, which fits because the canvas size was compared with
  // the context's above.
  f.texSubImage2D(gl::kTexture2D, 0, 0, 0, static_cast<gl::GLsizei>(width), static_cast<gl::GLsizei>(height),
                  gl::kRGBA, gl::kUnsignedByte, pixels.get());
  f.bindTexture(gl::kTexture2D, 0);
}

namespace {

const ContextRegistry& offscreenEGLRegistrar = registerContextCreator(
    static_cast<unsigned>(ContextType::OffscreenEGL),
    [](const std::any& argument) -> Result<std::shared_ptr<IComputeContext>> {
      // The cast matches the exact type only: a tuple of signed ints gives null and so the error.
      const auto* size = std::any_cast<std::tuple<unsigned, unsigned>>(&argument);
      if (size == nullptr) return makeError(ErrorId::COMPUTE_EGL_INVALID_CONTEXT_TYPE);
      auto context = std::make_shared<OffscreenEGLContext>();
      auto spare = takeSpareOffscreenContext();
      // With no spare, or one that cannot be adopted, the same object is initialised from scratch.
      if (!spare || !context->adoptHandles(std::move(*spare), std::get<0>(*size), std::get<1>(*size))) {
        QOR_TRY_VOID(context->init(std::get<0>(*size), std::get<1>(*size), nullptr));
      }
      return std::shared_ptr<IComputeContext>(std::move(context));
    });

}  // namespace

namespace detail {
// Referring to this function from elsewhere makes the linker keep this object file of a static
// library, and with it the registration above.
const ContextRegistry& offscreenEGLContextRegistration() { return offscreenEGLRegistrar; }
}  // namespace detail

}  // namespace qor::compute
