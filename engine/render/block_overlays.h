// The overlays of blocks that failed or are still loading, drawn outside
// exports: a failed block is covered by a light veil with the symbol of its
// error kind (16 device pixels wide at any zoom, taken from the engine's
// bundle, or a grey cross for unknown errors); a loading block is greyed
// and crossed by a light band that sweeps diagonally over it every 1.8 s.
#pragma once

#include <glm/vec2.hpp>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/model/designblocks/block_state_components.h"

namespace qor::render {

// The symbol of an error kind; empty for the unknown kind (a cross is
// drawn instead).
const char* errorIconUri(designblocks::BlockErrorType type);

// Whether the block or one of its live render blocks (fill, shape,
// effects, animations) carries DisableBlockOverlayTag.
bool isBlockOverlayDisabled(const entities::SceneEntitiesService& entities, ecs::Entity block);

// The sweeping band over the frame (0, 0, frame) at `elapsedSeconds` of
// the engine clock. The canvas's state is kept.
void drawPendingShimmer(gfx::Canvas& canvas, glm::vec2 frame, double elapsedSeconds);

// The canvas's matrix maps the block's frame; its state is kept.
// `pixelRatio` is the device pixels of one logical pixel.
void drawErrorOverlay(core::ServiceRegistry& services, gfx::Canvas& canvas, glm::vec2 frame,
                      designblocks::BlockErrorType type, float pixelRatio);
// `shape`, when given, clips the overlay to the block's outline.
void drawPendingOverlay(const entities::SceneEntitiesService& entities, gfx::Canvas& canvas, ecs::Entity block,
                        glm::vec2 frame, const gfx::Path* shape, double elapsedSeconds);

}  // namespace qor::render
