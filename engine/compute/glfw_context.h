// A window of the embedding program, made with GLFW: the program hands it
// over as a GLFWCanvas and drives its frame loop; the context forwards size,
// pixel ratio and the loop to it and presents with GLFW's buffer swap.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/compute/compute_context.h"

struct GLFWwindow;

namespace qor::compute {

// Implemented by the embedding program; nothing in the engine makes one.
class GLFWCanvas {
 public:
  virtual ~GLFWCanvas() = default;
  virtual void setSize(std::uint32_t width, std::uint32_t height) = 0;
  virtual std::uint32_t getWidth() const = 0;
  virtual std::uint32_t getHeight() const = 0;
  virtual float getPixelRatio() const = 0;
  // Runs the program's frame loop, calling `frame` once a frame until it
  // returns false.
  virtual void runLoop(std::function<bool()> frame) = 0;

  // The canvas's window, owned by the program; may be null.
  GLFWwindow* window = nullptr;
};

class GLFWContext final : public IOpenGLContext {
 public:
  explicit GLFWContext(std::shared_ptr<GLFWCanvas> canvas) : canvas_(std::move(canvas)) {}

  // Without a canvas there is no window: sizes read 0, the ratio 1 and the
  // loop returns at once.
  void setSize(std::uint32_t width, std::uint32_t height) override;
  std::uint32_t getWidth() const override;
  std::uint32_t getHeight() const override;
  float getPixelRatio() const override;
  std::any getDisplayFramebuffer() override { return std::any(0u); }
  void runLoop(std::function<bool()> frame) override;
  void swapBuffers() override;
  // The GLFWwindow* whose context is current on the calling thread.
  std::any getNativeContext() override;

  const std::shared_ptr<GLFWCanvas>& canvas() const { return canvas_; }

 private:
  std::shared_ptr<GLFWCanvas> canvas_;
};

}  // namespace qor::compute
