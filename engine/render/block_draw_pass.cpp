/*
 * Draws one block of a pass onto the pass's canvas and offers the matrix and clip helpers for it.
 * drawBlock looks up the block's components, skips it when it lies outside the viewport, lets its
 * type object draw under the block's world matrix, and then hands over to drawBlockTree under the
 * matrix the canvas came with. The canvas leaves drawBlock with the save count it had on entry.
 */
#include "engine/render/block_draw_pass.h"
#include "engine/render/drawn_world_matrix.h"

#include <cmath>

#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/block_state_tracking.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/update_time_service.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/layout/animated_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/render/block_drawing.h"

namespace qor::editor {

namespace {

// True unless a comparison fails; a comparison with NaN counts as passed.
bool notBelow(float a, float b) { return !(a < b); }

}  // namespace

// Drops the z row and column, which suits flat content at z = 0. glm indexes by column first, so a
// translation of (30, 40) sits in m[3][0] and m[3][1] and ends up last in the first two rows here.
gfx::Matrix reduceTo3x3(const glm::mat4& m) {
  return gfx::Matrix::makeAll(m[0][0], m[1][0], m[3][0], m[0][1], m[1][1], m[3][1], m[0][3], m[1][3], m[3][3]);
}

void drawBlock(const BlockDrawPass& pass, ecs::Entity block, bool skipViewportTest) {
  auto& registry = pass.sceneEntities->registry;
  const auto* frame = registry.tryGet<designblocks::DesignBlockFrame>(block);
  const glm::mat4* drawnWorld = drawnWorldMatrix(registry, block);
  const auto* type = registry.tryGet<designblocks::DesignBlockType>(block);
  if (frame == nullptr || drawnWorld == nullptr || type == nullptr) return;
  const glm::mat4& world = *drawnWorld;

  if (!skipViewportTest && pass.engineState.mode != 2) {
    const auto bounds = designblocks::DesignBlockUtils::transformFrameBounds(pass.cameraMatrix * world, *frame,
                                                                             glm::vec4(0.0f));
    const gfx::Rect& v = pass.viewport;
    // Touching edges count as visible: with the viewport's left at 0, a block ending at 0 is drawn
    // and one ending at -1 is skipped. NaN bounds pass every test, so such a block is drawn.
    const bool visible = notBelow(bounds.max.x, v.left) && notBelow(bounds.max.y, v.top) &&
                         notBelow(v.right, bounds.min.x) && notBelow(v.bottom, bounds.min.y);
    if (!visible) return;
  }

  // A type key without a type object comes only from a damaged scene: the
  // block is left out instead of ending the process.
  designblocks::IDesignBlock* typeObject = pass.blockTypes->tryGet(type->key);
  if (typeObject == nullptr) return;

  gfx::Canvas& canvas = *pass.canvas;
  const int saveCount = canvas.getSaveCount();
  // Outside export and low-zoom frames a failed block shows only its status
  // overlay, not its content, and a loading block its moving band.
  const bool failed = !pass.lowZoom && !pass.exportFlag &&
                      designblocks::DesignBlockUtils::getBlockError(*pass.sceneEntities, block).has_value();
  render::BlockDrawOptions options;
  // Has to be read before the block's world matrix is concatenated below.
  options.worldToDevice = canvas.getTotalMatrix();
  options.exporting = pass.exportFlag;
  options.statusOverlays = !pass.lowZoom;
  options.pixelRatio = pass.camera.pixelRatio;
  options.elapsedSeconds = pass.clock != nullptr ? pass.clock->elapsedTime : 0.0;
  options.withChildren = false;
  if (!failed) {
    canvas.save();
    canvas.concat(reduceTo3x3(world));
    typeObject->draw(*pass.services, block, pass.drawContext);
    // Restoring to the count, not by one level, also undoes saves the type's draw left open, so
    // drawBlockTree starts from the matrix recorded in the options.
    canvas.restoreToCount(saveCount);
  }
  render::drawBlockTree(*pass.services, canvas, block, options);
  canvas.restoreToCount(saveCount);
}

// Adds a clip given in the region's own coordinates and leaves the canvas matrix as it was.
// `preferred` wins over `outline`; with neither, or with rectOnly, the rectangle is used. The clip
// outlives the call, so the caller brackets it with its own save and restore.
void clipToRegion(gfx::Canvas& canvas, const gfx::Matrix& regionMatrix, const gfx::Rect& rect,
                  const gfx::Path* outline, const gfx::Path* preferred, gfx::ClipOp op, bool rectOnly) {
  const gfx::Matrix saved = canvas.getTotalMatrix();
  canvas.concat(regionMatrix);
  if (rectOnly || (outline == nullptr && preferred == nullptr)) {
    canvas.clipRect(rect, op, false);
  } else {
    canvas.clipPath(preferred != nullptr ? *preferred : *outline, op, true);
  }
  // Puts back just the matrix, because a canvas restore would drop the new clip as well.
  canvas.setMatrix(saved);
}

}  // namespace qor::editor
