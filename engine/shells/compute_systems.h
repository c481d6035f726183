// The rendering context, the rendering service and the render systems the
// engine's construction and schedule name. Owed by the rendering area
// (compute contexts, the Skia rendering service, scene rendering and
// presentation): until it is built the only context is the dummy one, which
// draws nothing, the rendering service holds its context and nothing else,
// and the render systems draw and present nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "engine/core/service.h"
#include "engine/shells/shell_systems.h"

namespace qor::compute {

// The rendering context an engine is created with.
class IComputeContext {
 public:
  virtual ~IComputeContext() = default;
  // The size of the render target in pixels. A context without a target
  // ignores setSize and reports 0 x 0.
  virtual void setSize(std::int32_t /*width*/, std::int32_t /*height*/) {}
  virtual std::int32_t getWidth() const { return 0; }
  virtual std::int32_t getHeight() const { return 0; }
};

// A context that draws nothing; it stands in while no real context exists.
class DummyComputeContext final : public virtual IComputeContext {};

// The rendering service; registered only when the engine has a context.
class SkiaComputeService final : public core::Service<SkiaComputeService>, public shells::Shell {
 public:
  explicit SkiaComputeService(std::shared_ptr<IComputeContext> context) : context_(std::move(context)) {}
  const std::shared_ptr<IComputeContext>& context() const { return context_; }

 private:
  std::shared_ptr<IComputeContext> context_;
};

// Asks for the rendered frame to be presented; removed at the end of every
// pass.
struct BlitToScreenTag {};

class BlitToScreenSystem final : public shells::UnbuiltSystem<BlitToScreenSystem> {};

}  // namespace qor::compute
