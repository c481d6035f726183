#include <gtest/gtest.h>

#include <any>
#include <array>
#include <memory>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/compute/context_factory.h"
#include "engine/compute/egl_context.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/paint.h"
#include "engine/compute/gl_functions.h"
#include "engine/compute/loaded_modules.h"

#define EGL_NO_X11
#include <EGL/egl.h>

namespace qor::compute {
namespace {

// Entry points the tests draw with.
struct TestGL {
  void (*texSubImage2D)(gl::GLenum, gl::GLint, gl::GLint, gl::GLint, gl::GLsizei, gl::GLsizei, gl::GLenum, gl::GLenum,
                        const void*) =
      reinterpret_cast<void (*)(gl::GLenum, gl::GLint, gl::GLint, gl::GLint, gl::GLsizei, gl::GLsizei, gl::GLenum,
                                gl::GLenum, const void*)>(eglGetProcAddress("glTexSubImage2D"));
  gl::GLenum (*getError)() = reinterpret_cast<gl::GLenum (*)()>(eglGetProcAddress("glGetError"));
};

std::shared_ptr<OffscreenEGLContext> makeOffscreen(unsigned width, unsigned height) {
  auto result = createContext(ContextType::OffscreenEGL, std::any(std::tuple<unsigned, unsigned>(width, height)));
  EXPECT_TRUE(result.hasValue()) << result.error().getFullMessage();
  if (!result.hasValue()) return nullptr;
  return std::dynamic_pointer_cast<OffscreenEGLContext>(*result);
}

// Fills the context's framebuffer with one colour.
void clearTo(OffscreenEGLContext& context, float r, float g, float b, float a) {
  const gl::Functions& f = gl::functions();
  ASSERT_TRUE(context.makeCurrent());
  f.bindFramebuffer(gl::kFramebuffer, std::any_cast<unsigned>(context.getDisplayFramebuffer()));
  f.viewport(0, 0, static_cast<int>(context.getWidth()), static_cast<int>(context.getHeight()));
  f.clearColor(r, g, b, a);
  f.clear(gl::kColorBufferBit);
}

std::array<int, 4> pixelAt(const types::Data& data, std::uint32_t width, std::uint32_t x, std::uint32_t row) {
  const std::size_t at = (static_cast<std::size_t>(row) * width + x) * 4;
  return {static_cast<int>(data.bytes[at]), static_cast<int>(data.bytes[at + 1]), static_cast<int>(data.bytes[at + 2]),
          static_cast<int>(data.bytes[at + 3])};
}

TEST(OffscreenEGLContextTest, RendersIntoItsFramebufferAndReadsItBackBottomRowFirst) {
  auto context = makeOffscreen(6, 4);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->getBackend(), ComputeBackend::OpenGL);
  EXPECT_EQ(context->getWidth(), 6u);
  EXPECT_EQ(context->getHeight(), 4u);
  EXPECT_EQ(std::any_cast<void*>(context->getNativeContext()), eglGetCurrentContext());

  const auto framebuffer = std::any_cast<unsigned>(context->getDisplayFramebuffer());
  EXPECT_NE(framebuffer, 0u);
  EXPECT_EQ(std::any_cast<unsigned>(context->getDisplayFramebuffer()), framebuffer);
  gl::functions().bindFramebuffer(gl::kFramebuffer, framebuffer);
  EXPECT_EQ(gl::functions().checkFramebufferStatus(gl::kFramebuffer), gl::kFramebufferComplete);

  // Blue everywhere, then red on the bottom row (OpenGL's row 0) only; the
  // framebuffer's texture is still bound from its allocation.
  clearTo(*context, 0, 0, 1, 1);
  const TestGL test;
  const std::array<std::uint8_t, 6 * 4> red = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255,
                                                255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  test.texSubImage2D(gl::kTexture2D, 0, 0, 0, 6, 1, gl::kRGBA, gl::kUnsignedByte, red.data());

  const types::Data pixels = context->readPixels();
  ASSERT_EQ(pixels.size, 6u * 4u * 4u);
  for (std::uint32_t x = 0; x < 6; ++x) {
    EXPECT_EQ(pixelAt(pixels, 6, x, 0), (std::array<int, 4>{255, 0, 0, 255})) << x;
    for (std::uint32_t row = 1; row < 4; ++row) {
      EXPECT_EQ(pixelAt(pixels, 6, x, row), (std::array<int, 4>{0, 0, 255, 255})) << x << "," << row;
    }
  }
  EXPECT_EQ(test.getError(), 0u);
}

// The display canvas is drawn on the CPU; a flush puts its top row at the
// top of the framebuffer, so the read-back image starts with the bottom row.
TEST(OffscreenEGLContextTest, TheDisplayCanvasReachesTheFramebufferOnFlush) {
  auto context = makeOffscreen(4, 3);
  ASSERT_NE(context, nullptr);
  gfx::Canvas* canvas = context->getCanvas(WorkingColorSpace::sRGB);
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->width(), 4);
  EXPECT_EQ(canvas->height(), 3);
  EXPECT_EQ(context->getCanvas(WorkingColorSpace::sRGB), canvas) << "kept while the size stays";
  canvas->clear({0.0f, 1.0f, 0.0f, 1.0f});
  gfx::Paint red({1.0f, 0.0f, 0.0f, 1.0f});
  canvas->drawRect(gfx::Rect{0.0f, 0.0f, 4.0f, 1.0f}, red);
  context->flushCanvas();
  const types::Data pixels = context->readPixels();
  ASSERT_EQ(pixels.size, 4u * 3u * 4u);
  EXPECT_EQ(pixelAt(pixels, 4, 1, 2), (std::array<int, 4>{255, 0, 0, 255})) << "top row read last";
  EXPECT_EQ(pixelAt(pixels, 4, 1, 0), (std::array<int, 4>{0, 255, 0, 255}));
  context->setSize(5, 5);
  gfx::Canvas* resized = context->getCanvas(WorkingColorSpace::sRGB);
  ASSERT_NE(resized, nullptr);
  EXPECT_EQ(resized->width(), 5);
}

TEST(OffscreenEGLContextTest, ResizingReallocatesTheFramebufferTexture) {
  auto context = makeOffscreen(2, 2);
  ASSERT_NE(context, nullptr);
  context->getDisplayFramebuffer();
  context->setSize(3, 5);
  clearTo(*context, 0, 1, 0, 1);
  const types::Data pixels = context->readPixels();
  ASSERT_EQ(pixels.size, 3u * 5u * 4u);
  for (std::uint32_t row = 0; row < 5; ++row) {
    for (std::uint32_t x = 0; x < 3; ++x) {
      EXPECT_EQ(pixelAt(pixels, 3, x, row), (std::array<int, 4>{0, 255, 0, 255})) << x << "," << row;
    }
  }
  // A buffer made for a smaller image is not written past its end.
  types::Data small = context->createPixelBuffer();
  context->setSize(4, 5);
  context->readPixelsInto(small);
  EXPECT_EQ(small.size, 3u * 5u * 4u);

  // An empty image keeps the framebuffer and reads as nothing.
  context->setSize(0, 5);
  EXPECT_EQ(context->readPixels().size, 0u);
  context->setSize(2, 1);
  clearTo(*context, 1, 1, 1, 1);
  EXPECT_EQ(pixelAt(context->readPixels(), 2, 1, 0), (std::array<int, 4>{255, 255, 255, 255}));
}

TEST(OffscreenEGLContextTest, ContextsOnOneDisplayOutliveEachOther) {
  auto first = makeOffscreen(2, 2);
  auto second = makeOffscreen(2, 2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(std::any_cast<void*>(first->getNativeContext()), std::any_cast<void*>(second->getNativeContext()));

  // Each context reads its own image even while the other one is current.
  clearTo(*first, 1, 0, 0, 1);
  clearTo(*second, 0, 0, 1, 1);
  EXPECT_EQ(pixelAt(first->readPixels(), 2, 1, 1), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixelAt(second->readPixels(), 2, 1, 1), (std::array<int, 4>{0, 0, 255, 255}));

  // Destroying one leaves the display of the other open.
  first.reset();
  clearTo(*second, 0, 1, 0, 1);
  EXPECT_EQ(pixelAt(second->readPixels(), 2, 0, 0), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST(OffscreenEGLContextTest, ColorSpaceAnswers) {
  auto context = makeOffscreen(1, 1);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->supportsWorkingColorSpace(WorkingColorSpace::sRGB), ColorSpaceSupport::Supported);
  EXPECT_EQ(context->supportsWorkingColorSpace(static_cast<WorkingColorSpace>(1)),
            ColorSpaceSupport::UnsupportedByEngine);
  EXPECT_EQ(context->supportsWorkingColorSpace(static_cast<WorkingColorSpace>(5)), ColorSpaceSupport::Supported);

  // Display P3 needs float configurations and the P3 pass-through colour
  // space; whichever is missing decides the refusal.
  const char* extensions = eglQueryString(context->display(), EGL_EXTENSIONS);
  const std::string_view list = extensions != nullptr ? extensions : "";
  const bool floats = list.find("EGL_EXT_pixel_format_float") != std::string_view::npos &&
                      eglChooseConfigMatchRequirements(context->display(), 16, 16, 16, 16, 0, 0, {0x3339, 0x333B})
                          .valueOr(std::nullopt)
                          .has_value();
  const bool passthrough = list.find("EGL_EXT_gl_colorspace_display_p3_passthrough") != std::string_view::npos &&
                           list.find("EGL_KHR_gl_colorspace") != std::string_view::npos;
  const ColorSpaceSupport expected = !floats       ? ColorSpaceSupport::BitDepthUnsupported
                                     : passthrough ? ColorSpaceSupport::Supported
                                                   : ColorSpaceSupport::DisplayUnsupported;
  EXPECT_EQ(context->supportsWorkingColorSpace(WorkingColorSpace::DisplayP3), expected);
}

// A context let go of on the thread it is current on is taken over by the
// next one made, which draws and reads back at its own size; the display
// stays open meanwhile. A second context let go of while one is kept is
// destroyed, and the context after it is made afresh.
TEST(OffscreenEGLContextTest, TheNextContextTakesOverTheOneLetGoOf) {
  void* firstHandle = nullptr;
  EGLDisplay display = EGL_NO_DISPLAY;
  {
    auto first = makeOffscreen(2, 2);
    ASSERT_NE(first, nullptr);
    clearTo(*first, 1, 0, 0, 1);
    firstHandle = std::any_cast<void*>(first->getNativeContext());
    display = first->display();
  }
  EXPECT_NE(eglQueryString(display, EGL_VENDOR), nullptr) << "the display was terminated";
  EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);

  auto next = makeOffscreen(3, 1);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(std::any_cast<void*>(next->getNativeContext()), firstHandle);
  EXPECT_EQ(eglGetCurrentContext(), firstHandle);
  clearTo(*next, 0, 0, 1, 1);
  const types::Data pixels = next->readPixels();
  ASSERT_EQ(pixels.size, 3u * 1u * 4u);
  EXPECT_EQ(pixelAt(pixels, 3, 2, 0), (std::array<int, 4>{0, 0, 255, 255}));

  auto other = makeOffscreen(2, 2);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(std::any_cast<void*>(other->getNativeContext()), firstHandle);
  next.reset();
  other.reset();
  auto last = makeOffscreen(2, 2);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(std::any_cast<void*>(last->getNativeContext()), firstHandle);
  clearTo(*last, 0, 1, 0, 1);
  EXPECT_EQ(pixelAt(last->readPixels(), 2, 1, 1), (std::array<int, 4>{0, 255, 0, 255}));
}

// A context current on another thread is not handed on: the next context is
// made afresh and works beside it.
TEST(OffscreenEGLContextTest, AContextCurrentOnAnotherThreadIsNotTakenOver) {
  auto first = makeOffscreen(2, 2);
  ASSERT_NE(first, nullptr);
  void* firstHandle = std::any_cast<void*>(first->getNativeContext());
  EGLDisplay display = first->display();
  EGLSurface surface = first->surface();
  // This thread lets the context go, and another one makes it current.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  std::promise<bool> taken;
  std::promise<void> done;
  std::thread holder([&, finished = done.get_future()] {
    taken.set_value(eglMakeCurrent(display, surface, surface, static_cast<EGLContext>(firstHandle)) == EGL_TRUE);
    finished.wait();
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  });
  EXPECT_TRUE(taken.get_future().get());
  first.reset();
  auto next = makeOffscreen(2, 2);
  EXPECT_NE(next, nullptr);
  if (next != nullptr) {
    EXPECT_NE(std::any_cast<void*>(next->getNativeContext()), firstHandle);
    clearTo(*next, 1, 1, 1, 1);
    EXPECT_EQ(pixelAt(next->readPixels(), 2, 0, 0), (std::array<int, 4>{255, 255, 255, 255}));
  }
  done.set_value();
  holder.join();
}

// Terminating the last display leaves the driver's libraries loaded.
TEST(OffscreenEGLContextTest, TheDriverStaysLoadedAfterTheLastContextCloses) {
  std::set<std::string> whileOpen;
  {
    auto context = makeOffscreen(2, 2);
    ASSERT_NE(context, nullptr);
    whileOpen = loadedModulePaths();
  }
  const std::set<std::string> afterClose = loadedModulePaths();
  for (const std::string& path : whileOpen) EXPECT_TRUE(afterClose.contains(path)) << path << " was unloaded";
}

TEST(EGLConfigTest, ChoosesOnlyExactColourSizes) {
  auto context = makeOffscreen(1, 1);
  ASSERT_NE(context, nullptr);
  EGLDisplay display = context->display();
  auto sizes = [display](EGLConfigHandle config) {
    std::array<EGLint, 4> v{};
    eglGetConfigAttrib(display, config, EGL_RED_SIZE, &v[0]);
    eglGetConfigAttrib(display, config, EGL_GREEN_SIZE, &v[1]);
    eglGetConfigAttrib(display, config, EGL_BLUE_SIZE, &v[2]);
    eglGetConfigAttrib(display, config, EGL_ALPHA_SIZE, &v[3]);
    return v;
  };

  auto rgba = eglChooseConfigMatchRequirements(display, 8, 8, 8, 8, 0, 0, {});
  ASSERT_TRUE(rgba.hasValue());
  ASSERT_TRUE(rgba->has_value());
  EXPECT_EQ(sizes(**rgba), (std::array<EGLint, 4>{8, 8, 8, 8}));

  // Without alpha an exact match wins; where the driver has none, the first
  // configuration with the right colour sizes is taken.
  auto rgb = eglChooseConfigMatchRequirements(display, 8, 8, 8, 0, 0, 0, {});
  ASSERT_TRUE(rgb.hasValue());
  ASSERT_TRUE(rgb->has_value());
  const auto chosen = sizes(**rgb);
  EXPECT_EQ((std::array<EGLint, 3>{chosen[0], chosen[1], chosen[2]}), (std::array<EGLint, 3>{8, 8, 8}));

  // EGL lists 8-bit configurations for 7 bits asked for; none is exact.
  auto seven = eglChooseConfigMatchRequirements(display, 7, 7, 7, 0, 0, 0, {});
  ASSERT_TRUE(seven.hasValue());
  EXPECT_FALSE(seven->has_value());

  // No configuration at all.
  auto none = eglChooseConfigMatchRequirements(display, 8, 8, 8, 8, 200, 0, {});
  ASSERT_FALSE(none.hasValue());
  EXPECT_EQ(none.error().id(), "COMPUTE.EGL_NO_CONFIGS_MATCH");

  // A bad attribute is EGL's failure, reported with its name.
  auto bad = eglChooseConfigMatchRequirements(display, 8, 8, 8, 8, 0, 0, {0x7FFF, 1});
  ASSERT_FALSE(bad.hasValue());
  EXPECT_EQ(bad.error().getMessage(), "EGL choose config error: EGL_BAD_ATTRIBUTE\n");
}

TEST(EGLConfigTest, ErrorNames) {
  struct Case {
    std::int32_t code;
    std::string_view name;
  };
  const Case cases[] = {{0x3000, "EGL_SUCCESS"},      {0x3001, "UNKNOWN"},         {0x3002, "EGL_BAD_ACCESS"},
                        {0x3008, "EGL_BAD_DISPLAY"},  {0x300D, "EGL_BAD_SURFACE"}, {0x300E, "UNKNOWN"},
                        {0x2FFF, "UNKNOWN"},          {0, "UNKNOWN"}};
  for (const Case& c : cases) EXPECT_EQ(eglErrorName(c.code), c.name) << c.code;
}

}  // namespace
}  // namespace qor::compute
