// Giving pages (or other blocks) a new size while adapting what lies on them:
// blocks covering the whole page stretch with it, all other content is
// scaled uniformly about the page centre, and the pages of a free scene are
// re-arranged afterwards.
#pragma once

#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/result/result.h"

namespace qor::operations {

// Resizes every block to width x height. Descendants attached to all four
// edges are stretched to the new size; the other content is scaled by one
// factor shared by all blocks of the call and centred on the new box. In a
// free scene the pages are re-arranged afterwards. The selection, the edit
// mode and the setting "page/moveChildrenWhenCroppingFill" are restored at
// the end. Each step brings the scene up to date before it reads what the
// step before it wrote. False, with nothing touched, when width or height
// is not a finite number above FLT_EPSILON. The camera is no content. A
// factor that would take the content's lengths or place beyond half the
// largest float, or a side of it below the smallest normal float, is
// refused after the measuring pass, which is undone
// ("BLOCK.PROPERTY_VALUE_OUT_OF_RANGE").
Result<bool> resizeWithContent(core::ServiceRegistry& services, entities::SceneEntitiesService& entities,
                               const std::vector<ecs::Entity>& blocks, float width, float height);

}  // namespace qor::operations
