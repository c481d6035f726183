/*
 * Forwards size, pixel ratio and frame loop to the canvas the embedding program supplies, and
 * registers a creator that wraps such a canvas in a context.
 */
#include "engine/compute/glfw_context.h"

#include <utility>

#include "engine/compute/context_registrations.h"

#include <GLFW/glfw3.h>

namespace qor::compute {

void GLFWContext::setSize(std::uint32_t width, std::uint32_t height) {
  if (canvas_) canvas_->setSize(width, height);
}

std::uint32_t GLFWContext::getWidth() const { return canvas_ ? canvas_->getWidth() : 0; }

std::uint32_t GLFWContext::getHeight() const { return canvas_ ? canvas_->getHeight() : 0; }

float GLFWContext::getPixelRatio() const { return canvas_ ? canvas_->getPixelRatio() : 1.0f; }

void GLFWContext::runLoop(std::function<bool()> frame) {
  if (canvas_) canvas_->runLoop(std::move(frame));
}

void GLFWContext::swapBuffers() {
  if (canvas_ && canvas_->window != nullptr) glfwSwapBuffers(canvas_->window);
}

// Asks GLFW, not the canvas, so the result can be null or differ from canvas_->window.
std::any GLFWContext::getNativeContext() { return std::any(glfwGetCurrentContext()); }

namespace {

const ContextRegistry& glfwRegistrar = registerContextCreator(
    static_cast<unsigned>(ContextType::GLFW),
    [](const std::any& argument) -> Result<std::shared_ptr<IComputeContext>> {
      // The cast matches the exact type only: a shared_ptr to a class derived from GLFWCanvas
      // yields null here, and so the empty success.
      const auto* canvas = std::any_cast<std::shared_ptr<GLFWCanvas>>(&argument);
      if (canvas == nullptr) return std::shared_ptr<IComputeContext>();
      return std::shared_ptr<IComputeContext>(std::make_shared<GLFWContext>(*canvas));
    });

}  // namespace

namespace detail {
// Valid once this source file's static initialisation has bound the reference.
const ContextRegistry& glfwContextRegistration() { return glfwRegistrar; }
}  // namespace detail

}  // namespace qor::compute
