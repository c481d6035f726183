// The scene render frame: once per run of the render system group it picks
// the canvas (the compute context's display canvas, an installed external
// canvas, or a smaller offscreen surface when the camera resolution exceeds
// "maxPreviewResolution"), clears it, puts the root scene's camera on it,
// draws the root scene's blocks page by page in their global sorting order
// and commits the frame, counting it in the root scene's SceneRenderMetrics.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/entities/system.h"

namespace qor::editor {

class SceneRenderSystem final : public entities::System<SceneRenderSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

}  // namespace qor::editor
