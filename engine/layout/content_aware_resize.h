// Giving pages (or other blocks) a new size while adapting what lies on them:
// blocks covering the whole page stretch with it, all other content is
// scaled uniformly about the page centre, and the pages of a free scene are
// re-arranged afterwards.
#pragma once

#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"

namespace qor::designblocks::DesignBlockUtils {

// Whether the child touches all four edges of the page's box (or of the box
// grown by the page's margins), edge by edge within a pixel or 0.1 % of the
// page, and is turned by a multiple of a quarter turn only. Needs the child
// placed and sized in design units and not a page; false otherwise, and
// false when the page has no Size or the scene no SceneProps.
bool isAttachedToPageEdges(core::ServiceRegistry& services, ecs::Entity child, ecs::Entity page, ecs::Entity scene);

}  // namespace qor::designblocks::DesignBlockUtils

namespace qor::layout {

// Resizes every block to width x height. Descendants attached to all four
// edges are stretched to the new size; the other content is scaled by one
// factor shared by all blocks of the call and centred on the new box. In a
// free scene the pages are re-arranged afterwards. The selection, the edit
// mode and the setting "page/moveChildrenWhenCroppingFill" are restored at
// the end. Runs the engine's systems itself. False, with nothing touched,
// when width or height is not a finite number above FLT_EPSILON.
bool resizeContentAware(core::ServiceRegistry& services, entities::SceneEntitiesService& entities,
                        const std::vector<ecs::Entity>& blocks, float width, float height);

}  // namespace qor::layout
