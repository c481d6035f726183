// The automatic placement of a page created in a free-layout scene: right
// of its reference page (or of the page nearest to the camera), past every
// page it would overlap.
#pragma once

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/types/enums.h"

namespace qor::designblocks {

// The room a page takes, margin included, and the page.
struct PagePlacementRect {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  ecs::Entity page = ecs::nullEntity;
};

// 40 pixels in the scene's design unit.
float pagePlacementGap(types::DesignUnit unit, float dpi);
// Takes the page's NeedsFreeLayoutAutoPositionTag and, when its parent is
// a free-layout scene, gives it the fixed position found above; the other
// pages of the scene that wait for theirs take them with it, all in the
// order of the scene's children, each past the pages placed before it.
void placeNewPage(entities::SceneEntitiesService& entities, ecs::Entity page);

}  // namespace qor::designblocks
