// The life of a block through the editing operations: creating design
// blocks and render blocks (fills, shapes, effects, blurs) by type key,
// duplicating and destroying. Type keys come in their full form
// ("//velmar.qor/..."). Each operation runs its checks before its first
// change.
#pragma once

#include <string>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/error_id.h"
#include "engine/result/result.h"

namespace qor::operations {

// A new design block of the type, unattached, at (0, 0) and 100 x 100.
// Refused: an unregistered type ("BLOCK.UNKNOWN_BLOCK_TYPE"), the scene
// (made by the scene methods), a type that has a creation method of its own
// or is made by the engine, captions and caption tracks while the setting
// "features/videoCaptionsEnabled" is off.
Result<ecs::Entity> createBlock(core::ServiceRegistry& services, const std::string& typeKey);

// A new fill block of the type; refused for an unregistered type
// ("BLOCK.UNKNOWN_FILL_TYPE") and for fills the engine makes itself.
Result<ecs::Entity> createFill(core::ServiceRegistry& services, const std::string& typeKey);

// A new render block of a registered type, `unknownId` (naming the type)
// for any other key. For shapes, effects and blurs.
Result<ecs::Entity> createRenderBlock(core::ServiceRegistry& services, const std::string& typeKey, ErrorId unknownId);

// A copy of the block with its subtree, attached where the block is when
// `attach`. Checks: the block, the "lifecycle/duplicate" scope. The copy is
// named after the block; a copied page is placed automatically next to it.
Result<ecs::Entity> duplicate(core::ServiceRegistry& services, ecs::Entity block, bool attach);

// Destroys the block with its subtree. Checks: the block, the
// "lifecycle/destroy" scope, not a camera.
Result<void> destroy(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::operations
