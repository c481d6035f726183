// The page duration source: the one block of a page whose end is the page's
// end. It is marked by PageDurationSourceTag; after setPageDurationSource at
// most one block of a page carries the mark (a new page carries it itself).
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::operations {

// Whether `block` may end `page`: the block check of `block`; false for a
// block without a duration or with an endless one; then
// "EDITOR.BLOCK_NOT_A_PAGE" unless `page` is a page and
// "EDITOR.BLOCK_NOT_ATTACHED_TO_PAGE" unless the block belongs to it.
Result<bool> supportsPageDurationSource(core::ServiceRegistry& services, ecs::Entity page, ecs::Entity block);

// Marks `source` as its page's duration source and unmarks the page's other
// blocks; the errors of supportsPageDurationSource, and
// "EDITOR.BLOCK_NO_DURATION_AS_PAGE_SOURCE" where it answers false.
Result<void> setPageDurationSource(core::ServiceRegistry& services, ecs::Entity page, ecs::Entity source);

// Whether the block carries the mark. Checks the block.
Result<bool> isPageDurationSource(core::ServiceRegistry& services, ecs::Entity block);

// Unmarks the block, and for a page (a scene) every block of that page
// (scene). Checks the block.
Result<void> removePageDurationSource(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::operations
