#include <gtest/gtest.h>

#include <any>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "engine/compute/context_factory.h"
#include "engine/compute/glfw_context.h"
#include "engine/compute/loaded_modules.h"

#include <GLFW/glfw3.h>

namespace qor::compute {
namespace {

// A canvas as an embedding program would write one: it keeps a size and
// runs its loop a bounded number of frames.
class TestCanvas final : public GLFWCanvas {
 public:
  void setSize(std::uint32_t w, std::uint32_t h) override {
    width = w;
    height = h;
  }
  std::uint32_t getWidth() const override { return width; }
  std::uint32_t getHeight() const override { return height; }
  float getPixelRatio() const override { return 2.0f; }
  void runLoop(std::function<bool()> frame) override {
    for (int i = 0; i < 10 && frame(); ++i) ++frames;
    if (window != nullptr) glfwPollEvents();
  }

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int frames = 0;
};

std::shared_ptr<GLFWContext> makeContext(const std::shared_ptr<TestCanvas>& canvas) {
  auto result = createContext(ContextType::GLFW, std::any(std::shared_ptr<GLFWCanvas>(canvas)));
  EXPECT_TRUE(result.hasValue());
  return result.hasValue() ? std::dynamic_pointer_cast<GLFWContext>(*result) : nullptr;
}

TEST(GLFWContextTest, ForwardsToItsCanvas) {
  auto canvas = std::make_shared<TestCanvas>();
  auto context = makeContext(canvas);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->canvas(), canvas);
  context->setSize(300, 200);
  EXPECT_EQ(canvas->width, 300u);
  EXPECT_EQ(context->getWidth(), 300u);
  EXPECT_EQ(context->getHeight(), 200u);
  EXPECT_EQ(context->getPixelRatio(), 2.0f);
  EXPECT_EQ(context->getBackend(), ComputeBackend::OpenGL);
  EXPECT_EQ(std::any_cast<unsigned>(context->getDisplayFramebuffer()), 0u);

  int calls = 0;
  context->runLoop([&calls] { return ++calls < 4; });
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(canvas->frames, 3);

  // No window: nothing to present.
  context->swapBuffers();
}

TEST(GLFWContextTest, WithoutACanvasThereIsNothingToForwardTo) {
  GLFWContext context(nullptr);
  context.setSize(5, 5);
  EXPECT_EQ(context.getWidth(), 0u);
  EXPECT_EQ(context.getHeight(), 0u);
  EXPECT_EQ(context.getPixelRatio(), 1.0f);
  int calls = 0;
  context.runLoop([&calls] { return ++calls < 4; });
  EXPECT_EQ(calls, 0);
  context.swapBuffers();
}

// Needs a display; run under a virtual X server in CI.
TEST(GLFWContextTest, PresentsARealWindow) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
  // GLFW's context loads the GL driver itself; it stays loaded like the
  // engine's own (leak reports then name its libraries).
  const std::set<std::string> modulesBefore = loadedModulePaths();
  ASSERT_EQ(glfwInit(), GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  // Through EGL, like the engine's own contexts.
  glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
  GLFWwindow* window = glfwCreateWindow(64, 48, "compute", nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  keepModulesLoadedSince(modulesBefore);
  glfwMakeContextCurrent(window);

  auto canvas = std::make_shared<TestCanvas>();
  canvas->window = window;
  auto context = makeContext(canvas);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(std::any_cast<GLFWwindow*>(context->getNativeContext()), window);

  // Presents a cleared frame.
  using ClearColor = void (*)(float, float, float, float);
  using Clear = void (*)(unsigned);
  reinterpret_cast<ClearColor>(glfwGetProcAddress("glClearColor"))(0, 1, 0, 1);
  reinterpret_cast<Clear>(glfwGetProcAddress("glClear"))(0x4000);
  context->swapBuffers();
  context->runLoop([] { return false; });
  EXPECT_EQ(canvas->frames, 0);

  glfwMakeContextCurrent(nullptr);
  EXPECT_EQ(std::any_cast<GLFWwindow*>(context->getNativeContext()), nullptr);
  glfwDestroyWindow(window);
  glfwTerminate();
}

}  // namespace
}  // namespace qor::compute
