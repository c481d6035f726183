// The engine's scene passes (entities::ScenePasses): the composition root
// owns the passes over the whole scene, because it owns the systems they
// run. The engine registers one; the areas below ask for the passes through
// the interface.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>

#include "engine/core/core_fwd.h"
#include "engine/entities/frame_request.h"
#include "engine/entities/scene_passes.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/runtime/idle_pass.h"

namespace qor::runtime {

class EngineScenePasses final : public entities::ScenePasses {
 public:
  Result<entities::UpToDate> bringUpToDate(core::ServiceRegistry& services, bool force) override;
  Result<entities::UpToDate> runEverySystem(core::ServiceRegistry& services) override;
  Result<entities::UpToDate> runOffscreenPass(core::ServiceRegistry& services,
                                              const entities::FrameRequest& request) override;
  void drawFrame(core::ServiceRegistry& services, const entities::FrameRequest& request) override;
  const entities::FrameRequest* offscreenRequest() const override {
    return offscreenRequest_ ? &*offscreenRequest_ : nullptr;
  }
  Result<bool> unchangedSince(core::ServiceRegistry& services, const entities::ChangeCounts& then) override;
  std::optional<std::unordered_set<std::string>> referencedResources(core::ServiceRegistry& services) override;

 private:
  friend class OffscreenCanvasScope;
  std::optional<entities::FrameRequest> offscreenRequest_;
  // Whether the last pass that brought the scene up to date changed
  // nothing, and the counts it left: a read after it, with nothing changed
  // or waiting since, finds the scene as that pass left it.
  IdlePassGate upToDatePass_{GatedPasses::read};
};

// Makes `request` the one the frame systems draw for, into its canvas in
// place of the display, for the life of the scope, as an offscreen pass
// does while its systems run; afterwards there is none (a request set
// before is not put back).
class OffscreenCanvasScope {
 public:
  OffscreenCanvasScope(EngineScenePasses& passes, const entities::FrameRequest& request) : passes_(passes) {
    passes_.offscreenRequest_ = request;
  }
  // A request of `canvas` alone.
  OffscreenCanvasScope(EngineScenePasses& passes, gfx::Canvas* canvas)
      : OffscreenCanvasScope(passes, entities::FrameRequest{.canvas = canvas}) {}
  // The engine's scene passes, found in `services`.
  OffscreenCanvasScope(core::ServiceRegistry& services, const entities::FrameRequest& request);
  OffscreenCanvasScope(core::ServiceRegistry& services, gfx::Canvas* canvas)
      : OffscreenCanvasScope(services, entities::FrameRequest{.canvas = canvas}) {}
  ~OffscreenCanvasScope() { passes_.offscreenRequest_.reset(); }
  OffscreenCanvasScope(const OffscreenCanvasScope&) = delete;
  OffscreenCanvasScope& operator=(const OffscreenCanvasScope&) = delete;

 private:
  EngineScenePasses& passes_;
};

}  // namespace qor::runtime
