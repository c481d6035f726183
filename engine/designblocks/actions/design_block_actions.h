// The actions that give blocks their life (creation and destruction) and
// change the block tree (parents, child order, stacking). They keep Parent,
// Children, SceneRef and PageRef consistent: a block is in its parent's
// Children exactly when it carries that Parent. Duplication, which goes
// through the scene documents, is in engine/scene/block_duplication.h.
// The engine API validates block ids, scopes and types before calling
// them. A type key that is not registered is a programming error that ends
// the process; what callers can get wrong otherwise (a cycle in the tree) is
// answered with an error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/result/result.h"

namespace qor::designblocks {

namespace DesignBlockActions {

// --- life of a block ---------------------------------------------------------

// A new, fully initialised block of the type with its default render blocks
// and the current editing role applied, attached to no parent.
Entity createBlock(core::ServiceRegistry& services, const std::string& typeKey);
// Destroys the block with its subtree; the render blocks it used go too
// unless another live block still uses them, and render blocks clear the
// references of the blocks that used them. Tells whether the document's
// typefaces changed.
bool destroyBlock(core::ServiceRegistry& services, Entity block);

// --- hierarchy -------------------------------------------------------------

// Detaches the block from its parent and its scene and page; its position
// becomes absolute.
void removeSceneReferences(SceneEntitiesService& entities, Entity block);
// Makes `child` the last child of `parent` and rewrites the scene and page
// references below `parent`. A dead parent leaves the child detached. A
// parent that is the child itself or one of its descendants is refused with
// BLOCK.OPERATION_PRECONDITION_FAILED, and nothing changes.
Result<void> addToParent(SceneEntitiesService& entities, Entity child, Entity parent);
// Moves `child` to position `index` among its parent's children; with
// `skipGenerated` the index counts only children that are not generated.
// An index outside the list is clamped to it.
void insertChild(SceneEntitiesService& entities, Entity child, int index, bool skipGenerated);
// The block's position among its parent's children, -1 when it has no
// parent or is not listed.
int getIndexInParent(const SceneEntitiesService& entities, Entity block);
// Rebases the block's start time from `oldParent` to the parent of
// `oldParent` (for a block with a Duration).
void liftTimeOffset(SceneEntitiesService& entities, Entity& block, Entity oldParent);

// --- stacking order ----------------------------------------------------------

void bringToFront(SceneEntitiesService& entities, Entity block);
void sendToBack(SceneEntitiesService& entities, Entity block);
void bringForward(SceneEntitiesService& entities, Entity block);
void sendBackward(SceneEntitiesService& entities, Entity block);
// Equal always-on-top and always-on-bottom flags, and both or neither
// audio-like.
bool haveSameStackingClass(const SceneEntitiesService& entities, Entity a, Entity b);

}  // namespace DesignBlockActions

}  // namespace qor::designblocks
