// Stand-ins for the pages that viewport culling left out of an interactive
// frame: each culled page in view is drawn as a blurred picture of the page
// alone (never its content), under the grey pending veil with its sweeping
// band, and is marked for layout so that it can come into the frame.
#pragma once

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::designblocks {
struct DesignBlockFrame;
}

namespace qor::editor {

struct BlockDrawPass;
struct SceneRenderScratch;

// Whether the culled page's frame, mapped through the camera matrix and its
// world matrix, touches the camera picture (a comparison with NaN passes).
bool isCulledPageInView(const BlockDrawPass& pass, ecs::Entity page);

// Draws a placeholder for every culled page in view; under the camera
// transform. Returns whether any was drawn (the frame then asks for
// another one, so that the band keeps moving).
bool drawCulledPagePlaceholders(const BlockDrawPass& pass, const SceneRenderScratch& scratch);

}  // namespace qor::editor
