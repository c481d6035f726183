// Carrying a page's children along when the crop and size of its fill
// change, so that each stays on the same spot of the content: moved, scaled
// uniformly, mirrored and turned with it.
#pragma once

#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::types {
struct Crop;
}

namespace qor::designblocks {
class DesignBlocksRegistry;
}

namespace qor::core {
class ServiceRegistry;
}

namespace qor::editor {

// Moves the children of `block` from where the old crop and size show the
// content to where the new ones do; groups and tracks carry their members.
// Generated children and children without a frame or world transform stay.
void setBlockFrame(designblocks::DesignBlocksRegistry& designBlocks, entities::SceneEntitiesService& sceneEntities,
                   ecs::Entity block, const types::Crop& oldCrop, const types::Crop& newCrop, glm::vec2 oldSize,
                   glm::vec2 newSize);

// The same for a crop change that keeps the size, in the form the crop
// setters call when a page's children follow its content.
void pageChildrenFollowCrop(core::ServiceRegistry& services, entities::SceneEntitiesService& sceneEntities,
                            ecs::Entity page, const types::Crop& before, const types::Crop& after, glm::vec2 size);

}  // namespace qor::editor
