// Drawing one block of the scene render frame: the inputs the frame fills
// once (BlockDrawPass), drawBlock with its viewport test, and the clipping
// with which the frame confines drawing to page regions.
#pragma once

#include <glm/mat4x4.hpp>

#include "engine/core/core_fwd.h"
#include "engine/designblocks/base/design_block_draw_context.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/path.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/editor/editor_state_components.h"

namespace qor::designblocks {
class DesignBlocksRegistry;
}
namespace qor::settings {
struct QORSettings;
}
namespace qor::transitions {
class UpdateTimeService;
}

namespace qor::editor {

// Filled once per frame by the scene render system; read-only afterwards.
struct BlockDrawPass {
  entities::SceneEntitiesService* sceneEntities = nullptr;
  // World coordinates to camera pixels.
  glm::mat4 cameraMatrix{1.0f};
  // (0, 0, camera width, camera height) in camera pixels.
  gfx::Rect viewport{0.0f, 0.0f, 0.0f, 0.0f};
  EngineState engineState;
  // The frame's canvas, camera transform applied.
  gfx::Canvas* canvas = nullptr;
  designblocks::DesignBlocksRegistry* blockTypes = nullptr;
  // Low-detail drawing while zoomed far out in interactive mode.
  bool lowZoom = false;
  core::ServiceRegistry* services = nullptr;
  designblocks::DesignBlockDrawContext drawContext;
  // The engine state's mode is 1 (export).
  bool exportFlag = false;
  designblocks::Camera camera;
  const transitions::UpdateTimeService* clock = nullptr;
  const settings::QORSettings* settings = nullptr;
};

// Draws the block unless it lies outside the viewport (the test is skipped
// with `skipViewportTest`, and in thumbnail generation): its type object's
// draw, then its content through the renderer's block drawing. A block in
// an error state has its content left out outside export and low-zoom
// frames. The canvas's save count is the same after the call as before.
void drawBlock(const BlockDrawPass& pass, ecs::Entity block, bool skipViewportTest);

// Narrows the clip to the region `rect` (or the preferred path, else the
// outline path, both anti-aliased) in the coordinates of `regionMatrix`;
// `rectOnly` clips with the rectangle whatever paths are given. The canvas
// matrix is as before the call; the clip is not restored.
void clipToRegion(gfx::Canvas& canvas, const gfx::Matrix& regionMatrix, const gfx::Rect& rect,
                  const gfx::Path* outline, const gfx::Path* preferred, gfx::ClipOp op, bool rectOnly);

// The 2D part of a column-major 4x4 world matrix: rows and columns 1, 2
// and 4 (the perspective row kept).
gfx::Matrix reduceTo3x3(const glm::mat4& m);

}  // namespace qor::editor
