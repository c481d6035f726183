// The page title of a rotated page: it stands above whichever of the page's
// edges is topmost on screen, turned to read along that edge.
#pragma once

#include "engine/ecs/fwd.h"
#include "engine/entities/entities_fwd.h"

namespace qor::designblocks {

// After layout: moves and turns the title (a child of the page placed above
// its top edge) to the same distance outside the edge that now faces up.
// A page turned by no more than 0.001 radians, or whose top edge is still
// the topmost, has the title where the layout put it (a title turned for
// an earlier turn of the page is put back).
void turnPageTitleToTopmostEdge(entities::SceneEntitiesService& entities, ecs::Entity page, ecs::Entity title);

}  // namespace qor::designblocks
