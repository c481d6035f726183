// A page's children follow the content of its fill when the page's crop
// changes (with "page/moveChildrenWhenCroppingFill"): the routine the crop
// storage calls for pages.
#pragma once

#include <glm/vec2.hpp>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/types/value_types.h"

namespace qor::editor {

// Moves, scales (by the smaller ratio of new to old crop scale) and turns
// (by the change of the crop rotation) each child of the page that is not
// generated and has a frame, so that it keeps its place on the page's
// content. A frame of `size` that is not positive changes nothing.
void moveChildrenWithCrop(core::ServiceRegistry& services, entities::SceneEntitiesService& entities, ecs::Entity page,
                          const types::Crop& before, const types::Crop& after, glm::vec2 size);

}  // namespace qor::editor
