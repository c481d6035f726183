/*
 * Checks that the block is known and may be arranged, then hands the move to the matching
 * DesignBlockActions call, which does the reordering.
 */
#include "engine/operations/stacking_order.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/entities/entities_service.h"
#include "engine/operations/block_checks.h"

namespace qor::operations {

Result<void> moveInStackingOrder(core::ServiceRegistry& services, ecs::Entity block, StackingMove move) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  // Comes after the check above, so the registry is asked only about a block the scene knows.
  if (auto error = refuseRenderBlock(entities.registry, block, ErrorId::BLOCK_TYPE_CANNOT_BE_ARRANGED)) {
    return std::move(*error);
  }
  namespace actions = designblocks::DesignBlockActions;
  switch (move) {
    case StackingMove::ToFront:
      actions::bringToFront(entities, block);
      break;
    case StackingMove::ToBack:
      actions::sendToBack(entities, block);
      break;
    case StackingMove::Forward:
      actions::bringForward(entities, block);
      break;
    case StackingMove::Backward:
      actions::sendBackward(entities, block);
      break;
  }
  // Success tells that the checks passed; whether the order changed is not reported.
  return {};
}

}  // namespace qor::operations
