/*
 * Runs the window context against a real X11 window: GLFW makes the window, createContext builds
 * the EGL side on its id, and a clear is read back before presenting. A second test passes an id
 * with no window behind it and expects an error result.
 */
#include <gtest/gtest.h>

#include <any>
#include <array>
#include <cstdlib>
#include <memory>
#include <tuple>

#include "engine/compute/context_factory.h"
#include "engine/compute/egl_context.h"
#include "engine/compute/gl_functions.h"

#include <GLFW/glfw3.h>

#define EGL_NO_X11
#include <EGL/egl.h>

// The X11 window of a GLFW window (an X window id).
extern "C" unsigned long glfwGetX11Window(GLFWwindow* window);

namespace qor::compute {
namespace {

bool hasDisplay() {
  // A DISPLAY that is set but empty counts as no display.
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

// Needs a display; run under a virtual X server in CI.
TEST(WindowEGLContextTest, DrawsIntoARealWindowAndPresents) {
  if (!hasDisplay()) GTEST_SKIP() << "no display";
  ASSERT_EQ(glfwInit(), GLFW_TRUE);
  // GLFW would otherwise create a GL context of its own for the window; here that is left to
  // createContext.
  glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  GLFWwindow* window = glfwCreateWindow(32, 16, "compute", nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  const unsigned long handle = glfwGetX11Window(window);
  ASSERT_NE(handle, 0ul);

  {
    // std::any gives its value back only for the exact type, so the tuple's element types are
    // spelled out.
    auto result = createContext(ContextType::WindowEGL,
                                std::any(std::tuple<unsigned long, unsigned, unsigned>(handle, 32u, 16u)));
    ASSERT_TRUE(result.hasValue()) << result.error().getFullMessage();
    auto context = std::dynamic_pointer_cast<WindowEGLContext>(*result);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->getWidth(), 32u);
    EXPECT_EQ(context->getHeight(), 16u);
    EXPECT_EQ(std::any_cast<unsigned>(context->getDisplayFramebuffer()), 0u);
    // The new context must already be current, since the GL calls below act on whichever context
    // is.
    EXPECT_EQ(std::any_cast<void*>(context->getNativeContext()), eglGetCurrentContext());
    EXPECT_EQ(eglGetCurrentSurface(EGL_DRAW), context->surface());

    const gl::Functions& f = gl::functions();
    f.bindFramebuffer(gl::kFramebuffer, 0);
    f.viewport(0, 0, 32, 16);
    f.clearColor(1, 1, 0, 1);
    f.clear(gl::kColorBufferBit);
    std::array<std::uint8_t, 4> pixel{};
    // Pixel (31, 15) is the far corner of 32 x 16. It is read before the swap, after which EGL by
    // default leaves the back buffer's contents undefined.
    f.readPixels(31, 15, 1, 1, gl::kRGBA, gl::kUnsignedByte, pixel.data());
    EXPECT_EQ(pixel, (std::array<std::uint8_t, 4>{255, 255, 0, 255}));
    context->swapBuffers();
    EXPECT_EQ(eglGetError(), EGL_SUCCESS);
  }
  // The block above has ended, so its two shared pointers to the context are gone before the
  // window is.
  glfwDestroyWindow(window);
  glfwTerminate();
}

// With a window system or without one: never a crash.
TEST(WindowEGLContextTest, AWindowThatDoesNotExistIsAnError) {
  // There is no display check here, so the same error id must come back with or without one.
  auto result = createContext(ContextType::WindowEGL,
                              std::any(std::tuple<unsigned long, unsigned, unsigned>(0x7FFFFFF0ul, 8u, 8u)));
  ASSERT_FALSE(result.hasValue());
  EXPECT_EQ(result.error().id(), "COMPUTE.EGL_CREATE_SURFACE_FAILED");
}

}  // namespace
}  // namespace qor::compute
