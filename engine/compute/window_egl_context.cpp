/*
 * Creates EGL surfaces on an existing native window and registers a creator for that kind of
 * context. createSurface asks the X server about the window before EGL sees it, and
 * supportsDisplayP3Surface goes through the same function to find out by trial whether a Display
 * P3 surface can be made. The creator unpacks the window and two numbers from its argument and
 * runs init before handing the context out.
 */
#include <cstdlib>
#include <memory>
#include <tuple>

#include "engine/compute/context_registrations.h"
#include "engine/compute/egl_context.h"

#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <xcb/xcb.h>

namespace qor::compute {

namespace {

constexpr EGLint kColorSpaceDisplayP3Passthrough = 0x3490;

// Whether the X server (where there is one) knows the window. The driver
// does not check the handle it is given and crashes on one that names no
// window.
bool isKnownWindow(unsigned long window) {
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen);
  if (xcb_connection_has_error(connection) != 0) {
    // No X server: the handle belongs to another window system.
    xcb_disconnect(connection);
    return true;
  }
  xcb_generic_error_t* error = nullptr;
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
      connection, xcb_get_geometry(connection, static_cast<xcb_drawable_t>(window)), &error);
  // X ids have 32 bits, so the cast above drops higher ones: 0x100000005 would be looked up as
  // window 5. The range test rejects such a handle even if window 5 exists.
  const bool known = geometry != nullptr && error == nullptr && window <= 0xFFFFFFFFul;
  std::free(geometry);
  std::free(error);
  xcb_disconnect(connection);
  return known;
}

}  // namespace

EGLSurfaceHandle WindowEGLContext::createSurface(EGLConfigHandle config, WorkingColorSpace colorSpace) {
  if (!isKnownWindow(nativeWindow_)) return nullptr;
  const EGLint p3Attributes[] = {EGL_GL_COLORSPACE_KHR, kColorSpaceDisplayP3Passthrough, EGL_NONE};
  const EGLint plainAttributes[] = {EGL_NONE};
  EGLSurface surface =
      eglCreateWindowSurface(display_, config, static_cast<EGLNativeWindowType>(nativeWindow_),
                             colorSpace == WorkingColorSpace::DisplayP3 ? p3Attributes : plainAttributes);
  return surface == EGL_NO_SURFACE ? nullptr : surface;
}

bool WindowEGLContext::supportsDisplayP3Surface() {
  // These extensions define the attribute that createSurface passes for Display P3, so the probe
  // is skipped unless both are present.
  if (!hasDisplayExtension("EGL_KHR_gl_colorspace") ||
      !hasDisplayExtension("EGL_EXT_gl_colorspace_display_p3_passthrough")) {
    return false;
  }
  const std::optional<EGLConfigHandle> config = chooseDisplayP3Config();
  if (!config) return false;
  // Nothing is current on this thread during the probe. The binding is put back afterwards from
  // surface_ and context_; with a null context_ the thread stays without one.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  EGLSurfaceHandle probe = createSurface(*config, WorkingColorSpace::DisplayP3);
  if (probe != nullptr) eglDestroySurface(display_, probe);
  if (context_ != nullptr) eglMakeCurrent(display_, surface_, surface_, context_);
  return probe != nullptr;
}

namespace {

const ContextRegistry& windowEGLRegistrar = registerContextCreator(
    static_cast<unsigned>(ContextType::WindowEGL),
    [](const std::any& argument) -> Result<std::shared_ptr<IComputeContext>> {
      // The pointer form of any_cast yields null on a mismatch instead of throwing. It matches the
      // exact type, so a tuple of three unsigned values ends in the error below.
      const auto* window = std::any_cast<std::tuple<unsigned long, unsigned, unsigned>>(&argument);
      if (window == nullptr) return makeError(ErrorId::COMPUTE_EGL_INVALID_CONTEXT_TYPE);
      auto context = std::make_shared<WindowEGLContext>(std::get<0>(*window));
      QOR_TRY_VOID(context->init(std::get<1>(*window), std::get<2>(*window), nullptr));
      return std::shared_ptr<IComputeContext>(std::move(context));
    });

}  // namespace

namespace detail {
const ContextRegistry& windowEGLContextRegistration() { return windowEGLRegistrar; }
}  // namespace detail

}  // namespace qor::compute
