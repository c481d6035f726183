/*
 * Opens an EGL display, creates a surface and an OpenGL context on it, and later destroys them or
 * hands them from one object to another. init opens the display, picks a configuration, creates
 * the surface, then the context, and makes it current; the destructor destroys both and lets go of
 * the display last. displayUsers counts the holders of a display across the process, and
 * releaseHandles and adoptHandles move one such count along with the handles. getCanvas draws into
 * a surface of its own, kept apart from the EGL surface.
 */
#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "engine/compute/egl_context.h"

#include "engine/gfx/cairo/surface.h"
#include "engine/compute/gl_functions.h"
#include "engine/compute/loaded_modules.h"
#include "engine/utils/abort.h"

#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace qor::compute {

namespace {

constexpr EGLint kColorComponentType = 0x3339;
constexpr EGLint kColorComponentTypeFloat = 0x333B;
constexpr EGLint kContextMajorVersion = 0x3098;
constexpr EGLenum kPlatformSurfaceless = 0x31DD;

// Every context of the process that opened a display holds it; the display
// is terminated when the last one lets go. (Terminating a display ends every
// context made on it, including those of other engines.) One lock covers
// opening, holding and terminating, so that engines on several threads never
// initialise and terminate a display at the same time.
std::mutex displayMutex;
// A count in here is at least 1 whenever the lock is free: holdDisplay adds 1 to a new entry's
// zero, and releaseDisplay erases the entry at 0.
std::map<EGLDisplay, int> displayUsers;

// Called with displayMutex held.
void holdDisplay(EGLDisplay display) { ++displayUsers[display]; }

// Takes displayMutex itself, and std::mutex is not recursive, so the caller must not hold it. With
// two holders, the first call brings the count from 2 to 1 and returns; the second brings it to 0
// and terminates the display.
void releaseDisplay(EGLDisplay display) {
  const std::scoped_lock lock(displayMutex);
  const auto found = displayUsers.find(display);
  if (found == displayUsers.end()) return;
  if (--found->second > 0) return;
  displayUsers.erase(found);
  eglTerminate(display);
}

Error eglFailure(std::string_view operation, EGLint code) {
  return makeError(ErrorId::COMPUTE_EGL_OPERATION_FAILED,
                   {{"operation", std::string(operation)}, {"reason", std::string(eglErrorName(code))}});
}

// Compares whole space-separated names, since a substring search would also find a name that is
// only the start of a longer one: in "A_b A_bc", "A_b" matches the first word and "A_" matches
// nothing. A null list, which eglQueryString returns on failure, counts as empty.
bool listsExtension(const char* extensions, std::string_view name) {
  if (extensions == nullptr) return false;
  std::string_view rest(extensions);
  while (!rest.empty()) {
    const std::size_t end = rest.find(' ');
    if (rest.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

// Works on a copy, so the caller's list stays as it was. An extra list must not contain EGL_NONE:
// eglChooseConfigMatchRequirements appends the terminator, and an earlier one would cut off
// whatever follows it.
std::vector<EGLint> floatAttributes(std::vector<EGLint> attributes) {
  attributes.push_back(kColorComponentType);
  attributes.push_back(kColorComponentTypeFloat);
  return attributes;
}

// The configuration with 8 (or 16 for Display P3) bits a channel, trying
// with alpha first and then without.
std::optional<EGLConfig> chooseSurfaceConfig(EGLDisplay display, WorkingColorSpace colorSpace,
                                             const std::vector<EGLint>& extra) {
  const bool wide = colorSpace == WorkingColorSpace::DisplayP3;
  const EGLint bits = wide ? 16 : 8;
  const std::vector<EGLint> attributes = wide ? floatAttributes(extra) : extra;
  for (const EGLint alpha : {bits, 0}) {
    // An EGL error and an empty answer are treated alike: both move on to the next alpha.
    auto chosen = eglChooseConfigMatchRequirements(display, bits, bits, bits, alpha, 0, 0, attributes);
    if (chosen.hasValue() && chosen->has_value()) return **chosen;
  }
  return std::nullopt;
}

}  // namespace

std::string_view eglErrorName(std::int32_t code) {
  static constexpr std::array<std::string_view, 14> kNames = {
      "EGL_SUCCESS",        "UNKNOWN",           "EGL_BAD_ACCESS",        "EGL_BAD_ALLOC",
      "EGL_BAD_ATTRIBUTE",  "EGL_BAD_CONFIG",    "EGL_BAD_CONTEXT",       "EGL_BAD_CURRENT_SURFACE",
      "EGL_BAD_DISPLAY",    "EGL_BAD_MATCH",     "EGL_BAD_NATIVE_PIXMAP", "EGL_BAD_NATIVE_WINDOW",
      "EGL_BAD_PARAMETER",  "EGL_BAD_SURFACE"};
  if (code < EGL_SUCCESS || code > EGL_BAD_SURFACE) return "UNKNOWN";
  // The codes are consecutive, so the distance from EGL_SUCCESS is the index: EGL_BAD_CONFIG is
  // 0x3005, 5 past 0x3000, and names entry 5. The order of the table must follow the codes.
  return kNames[static_cast<std::size_t>(code - EGL_SUCCESS)];
}

// eglChooseConfig takes the sizes as minimums and sorts deeper colours first, so a request for 8
// bits can list a 10-bit configuration ahead. The loop therefore checks the real sizes: red, green
// and blue must be equal, depth and stencil at least as large, and an equal alpha wins at once.
// The result is an error when EGL matches nothing, but an empty optional when the loop rejects
// every match.
Result<std::optional<EGLConfigHandle>> eglChooseConfigMatchRequirements(EGLDisplayHandle display, EGLAttribute red,
                                                                         EGLAttribute green, EGLAttribute blue,
                                                                         EGLAttribute alpha, EGLAttribute depth,
                                                                         EGLAttribute stencil,
                                                                         const std::vector<EGLAttribute>& extra) {
  std::vector<EGLint> attributes = {EGL_RED_SIZE,     red,     EGL_GREEN_SIZE,      green,
                                    EGL_BLUE_SIZE,    blue,    EGL_ALPHA_SIZE,      alpha,
                                    EGL_DEPTH_SIZE,   depth,   EGL_STENCIL_SIZE,    stencil,
                                    EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT};
  attributes.insert(attributes.end(), extra.begin(), extra.end());
  attributes.push_back(EGL_NONE);

  EGLint count = 0;
  // Without an output array this call only reports how many configurations match, which sizes the
  // vector for the second call.
  if (eglChooseConfig(display, attributes.data(), nullptr, 0, &count) != EGL_TRUE) {
    return eglFailure("choose config", eglGetError());
  }
  if (count <= 0) return makeError(ErrorId::COMPUTE_EGL_NO_CONFIGS_MATCH);
  std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
  if (eglChooseConfig(display, attributes.data(), configs.data(), count, &count) != EGL_TRUE) {
    return eglFailure("choose config", eglGetError());
  }
  // The second call stores the number it actually wrote in count, so the vector is cut to that
  // before the loop reads it.
  configs.resize(static_cast<std::size_t>(std::max(count, 0)));

  std::optional<EGLConfigHandle> firstQualifying;
  for (EGLConfig config : configs) {
    EGLint value = 0;
    if (eglGetConfigAttrib(display, config, EGL_DEPTH_SIZE, &value) == EGL_TRUE && value < depth) continue;
    if (eglGetConfigAttrib(display, config, EGL_STENCIL_SIZE, &value) == EGL_TRUE && value < stencil) continue;
    EGLint r = 0;
    EGLint g = 0;
    EGLint b = 0;
    if (eglGetConfigAttrib(display, config, EGL_RED_SIZE, &r) != EGL_TRUE ||
        eglGetConfigAttrib(display, config, EGL_GREEN_SIZE, &g) != EGL_TRUE ||
        eglGetConfigAttrib(display, config, EGL_BLUE_SIZE, &b) != EGL_TRUE || r != red || g != green ||
        b != blue) {
      continue;
    }
    EGLint a = 0;
    if (eglGetConfigAttrib(display, config, EGL_ALPHA_SIZE, &a) != EGL_TRUE) a = 0;
    if (a == alpha) return std::optional<EGLConfigHandle>(config);
    // The fallback when no alpha is equal. For alpha 0 and matches 8/8/8/8 then 8/8/8/0, the
    // second is returned; if 8/8/8/8 is the only match, it is returned from here.
    if (!firstQualifying) firstQualifying = config;
  }
  return firstQualifying;
}

BaseEGLContext::~BaseEGLContext() {
  if (display_ == nullptr) return;
  // The current context is a per-thread setting, so it is cleared only when it is this one;
  // another context current on this thread stays current.
  if (context_ != nullptr && eglGetCurrentContext() == context_) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (surface_ != nullptr) eglDestroySurface(display_, surface_);
  if (context_ != nullptr) eglDestroyContext(display_, context_);
  if (displayHeld_) releaseDisplay(display_);
}

// Holds the lock to the end, as holdDisplay requires. EGL accepts initialising a display that is
// already initialised, so each context opening the same default display simply adds one to its
// count.
Result<void> BaseEGLContext::openDisplay() {
  const std::scoped_lock lock(displayMutex);
  // The driver's libraries stay loaded once a display has loaded them (see
  // loaded_modules.h).
  const std::set<std::string> modulesBefore = loadedModulePaths();
  const auto opened = [&](EGLDisplay initialised) {
    display_ = initialised;
    holdDisplay(initialised);
    displayHeld_ = true;
    keepModulesLoadedSince(modulesBefore);
  };
  EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  EGLint failure = EGL_SUCCESS;
  if (display != EGL_NO_DISPLAY) {
    if (eglInitialize(display, nullptr, nullptr) == EGL_TRUE) {
      opened(display);
      return {};
    }
    // Read at once, because a later EGL call replaces the stored error.
    failure = eglGetError();
  }
  // Without a window system, Mesa still renders through its surfaceless
  // platform.
  if (listsExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay surfaceless =
        getPlatformDisplay != nullptr ? getPlatformDisplay(kPlatformSurfaceless, EGL_DEFAULT_DISPLAY, nullptr)
                                      : EGL_NO_DISPLAY;
    if (surfaceless != EGL_NO_DISPLAY) {
      if (eglInitialize(surfaceless, nullptr, nullptr) == EGL_TRUE) {
        opened(surfaceless);
        return {};
      }
      // The default display's own error takes precedence; this one is reported only when there was
      // no default display.
      if (display == EGL_NO_DISPLAY) failure = eglGetError();
    }
  }
  if (display == EGL_NO_DISPLAY && failure == EGL_SUCCESS) return makeError(ErrorId::COMPUTE_EGL_NO_DISPLAY);
  return eglFailure("initialize", failure);
}

// A failed step returns with the earlier ones still in the members, where the destructor finds
// them. The GL functions are checked last, when a context is current.
Result<void> BaseEGLContext::init(std::uint32_t width, std::uint32_t height, EGLContextHandle share) {
  width_ = width;
  height_ = height;
  shareContext_ = share;
  QOR_TRY_VOID(openDisplay());
  QOR_TRY_VOID(initDisplaySurfaceAndContext(colorSpace_, share));
  if (!gl::functions().complete()) return makeError(ErrorId::COMPUTE_SKIA_GL_INTERFACE_INVALID);
  return {};
}

Result<void> BaseEGLContext::initDisplaySurfaceAndContext(WorkingColorSpace colorSpace, EGLContextHandle share) {
  std::vector<EGLint> attributes;
  appendConfigAttributes(attributes);
  // Chosen before anything is destroyed, so that when nothing matches, an existing surface and
  // context stay in place.
  const std::optional<EGLConfig> config = chooseSurfaceConfig(display_, colorSpace, attributes);
  if (!config) return makeError(ErrorId::COMPUTE_EGL_NO_CONFIGS_MATCH);

  if (surface_ != nullptr) {
    eglDestroySurface(display_, surface_);
    // Cleared at once, so that an error return further down leaves no destroyed handle for the
    // destructor.
    surface_ = nullptr;
  }
  if (context_ != nullptr) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    context_ = nullptr;
  }

  // Settles the Display P3 answer while this object has neither surface nor context; later
  // questions are answered from the cache.
  if (!colorSpaceSupport_.contains(WorkingColorSpace::DisplayP3)) {
    supportsWorkingColorSpace(WorkingColorSpace::DisplayP3);
  }

  surface_ = createSurface(*config, colorSpace);
  if (surface_ == nullptr) return makeError(ErrorId::COMPUTE_EGL_CREATE_SURFACE_FAILED);

  // The bound API decides what kind of context eglCreateContext makes, and EGL starts each thread
  // with OpenGL ES, so this must come first.
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return eglFailure("bind API", eglGetError());

  if (share != nullptr) {
    context_ = share;
  } else {
    // Asks for major version 3 first and falls back to 2 if the driver refuses.
    for (const EGLint version : {3, 2}) {
      const std::array<EGLint, 3> contextAttributes = {kContextMajorVersion, version, EGL_NONE};
      context_ = eglCreateContext(display_, *config, EGL_NO_CONTEXT, contextAttributes.data());
      if (context_ != EGL_NO_CONTEXT) break;
    }
    if (context_ == EGL_NO_CONTEXT) {
      context_ = nullptr;
      return makeError(ErrorId::COMPUTE_EGL_CREATE_CONTEXT_FAILED);
    }
  }

  if (eglMakeCurrent(display_, surface_, surface_, context_) != EGL_TRUE) {
    utils::abortWithMessage("Can't make context current");
  }
  return {};
}

// Gives the handles away only if the context was not built on a shared one and can still be made
// current. It is then unbound, because a context can be current on only one thread at a time and
// the adopter may run on another.
std::optional<BaseEGLContext::Handles> BaseEGLContext::releaseHandles() {
  if (shareContext_ != nullptr || surface_ == nullptr || !displayHeld_ || !makeCurrent()) return std::nullopt;
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  Handles handles{display_, surface_, context_, std::move(colorSpaceSupport_)};
  display_ = nullptr;
  surface_ = nullptr;
  context_ = nullptr;
  // The display's count is not lowered: it now belongs to the returned handles, and adoptHandles
  // or destroyHandles takes it over.
  displayHeld_ = false;
  colorSpaceSupport_.clear();
  return handles;
}

void BaseEGLContext::destroyHandles(Handles& handles) {
  if (handles.display == nullptr) return;
  if (handles.surface != nullptr) eglDestroySurface(handles.display, handles.surface);
  if (handles.context != nullptr) eglDestroyContext(handles.display, handles.context);
  releaseDisplay(handles.display);
  // Emptied so that a second call with the same handles returns at the null display.
  handles = Handles{};
}

// Takes ownership whatever the outcome: on false the handles are already destroyed. An object that
// has a display refuses before eglMakeCurrent runs, so the current context is not disturbed.
bool BaseEGLContext::adoptHandles(Handles handles, std::uint32_t width, std::uint32_t height) {
  if (display_ != nullptr || handles.context == nullptr ||
      eglMakeCurrent(handles.display, handles.surface, handles.surface, handles.context) != EGL_TRUE) {
    destroyHandles(handles);
    return false;
  }
  display_ = handles.display;
  surface_ = handles.surface;
  context_ = handles.context;
  colorSpaceSupport_ = std::move(handles.colorSpaceSupport);
  // Set without calling holdDisplay, since the count came along with the handles; adding another
  // would keep the display from ever being terminated.
  displayHeld_ = true;
  width_ = width;
  height_ = height;
  return true;
}

bool BaseEGLContext::makeCurrent() {
  if (display_ == nullptr || context_ == nullptr) return false;
  // The surface is compared too, since the same context may be current with a different one.
  if (eglGetCurrentContext() == context_ && eglGetCurrentSurface(EGL_DRAW) == surface_) return true;
  return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
}

// Only records the size; getCanvas notices the difference on its next call and replaces its
// surface.
void BaseEGLContext::setSize(std::uint32_t width, std::uint32_t height) {
  width_ = width;
  height_ = height;
}

void BaseEGLContext::swapBuffers() {
  if (display_ != nullptr && surface_ != nullptr) eglSwapBuffers(display_, surface_);
}

bool BaseEGLContext::hasDisplayExtension(std::string_view name) const {
  return display_ != nullptr && listsExtension(eglQueryString(display_, EGL_EXTENSIONS), name);
}

std::optional<EGLConfigHandle> BaseEGLContext::chooseDisplayP3Config() {
  std::vector<EGLint> attributes;
  appendConfigAttributes(attributes);
  return chooseSurfaceConfig(display_, WorkingColorSpace::DisplayP3, attributes);
}

// Each answer is computed once and cached, so the first question about DisplayP3 needs an open
// display: with display_ null it would be stored as BitDepthUnsupported.
ColorSpaceSupport BaseEGLContext::supportsWorkingColorSpace(WorkingColorSpace colorSpace) {
  if (const auto cached = colorSpaceSupport_.find(colorSpace); cached != colorSpaceSupport_.end()) {
    return cached->second;
  }
  ColorSpaceSupport answer = ColorSpaceSupport::Supported;
  const auto value = static_cast<std::uint32_t>(colorSpace);
  if (value == 1) {
    answer = ColorSpaceSupport::UnsupportedByEngine;
  } else if (colorSpace == WorkingColorSpace::DisplayP3) {
    answer = ColorSpaceSupport::BitDepthUnsupported;
    // Asked first because the float attributes come from this extension, and eglChooseConfig fails
    // on attributes it does not know.
    if (hasDisplayExtension("EGL_EXT_pixel_format_float")) {
      std::vector<EGLint> attributes;
      appendConfigAttributes(attributes);
      const auto found =
          eglChooseConfigMatchRequirements(display_, 16, 16, 16, 16, 0, 0, floatAttributes(std::move(attributes)));
      if (found.hasValue() && found->has_value()) {
        answer = supportsDisplayP3Surface() ? ColorSpaceSupport::Supported : ColorSpaceSupport::DisplayUnsupported;
      }
    }
  }
  colorSpaceSupport_.emplace(colorSpace, answer);
  return answer;
}

std::shared_ptr<gfx::Surface> BaseEGLContext::createOffscreenSurface(std::int32_t width, std::int32_t height,
                                                                    WorkingColorSpace /*colorSpace*/) {
  return gfx::Surface::makeRaster(width, height);
}

gfx::Canvas* BaseEGLContext::getCanvas(WorkingColorSpace colorSpace) {
  // Checked on the unsigned values, before the casts to signed ones below.
  if (width_ == 0 || height_ == 0 || width_ > std::uint32_t(gfx::Surface::kMaxSide) ||
      height_ > std::uint32_t(gfx::Surface::kMaxSide)) {
    return nullptr;
  }
  const auto width = std::int32_t(width_);
  const auto height = std::int32_t(height_);
  // Only a change of size replaces the surface, not a change of colour space. The canvas belongs
  // to the surface, so a pointer obtained earlier must not be used after that. A failed allocation
  // leaves null, and the next call tries again.
  if (!canvasSurface_ || canvasSurface_->width() != width || canvasSurface_->height() != height) {
    canvasSurface_ = createOffscreenSurface(width, height, colorSpace);
  }
  return canvasSurface_ ? canvasSurface_->getCanvas() : nullptr;
}

}  // namespace qor::compute
