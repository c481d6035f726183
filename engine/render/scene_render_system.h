// The scene render frame: once per run of the render system group it picks
// the canvas (the canvas of an offscreen pass of the scene passes, the
// compute context's display canvas, or a smaller offscreen surface when the
// camera resolution exceeds "maxPreviewResolution", copied onto the display
// afterwards), draws the root scene's frame into it through
// render::drawFrame and commits the frame, counting it in the root scene's
// SceneRenderMetrics.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/entities/system.h"

namespace qor::editor {

class SceneRenderSystem final : public entities::System<SceneRenderSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

}  // namespace qor::editor
