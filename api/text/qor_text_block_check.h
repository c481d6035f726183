// The block check of the text operations that need nothing but a text
// block: no attachment and no scope is checked.
#pragma once

#include "api/qor.h"
#include "engine/ecs/entity.h"

namespace qor {

// The block's entity; "BLOCK.UNKNOWN" for an id that is not a live design
// block, "BLOCK.NOT_A_TEXT_BLOCK_SIMPLE" for a block without text props.
QORResult<ecs::Entity> validateTextBlock(entities::SceneEntitiesService& entities, Block block);

}  // namespace qor
