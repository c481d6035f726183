/*
 * Folds the pending state of a whole hierarchy into one answer. Each visited block is classified
 * together with its render blocks, and the results go into two flags, where a single wait of
 * another kind outweighs any number of running decodes.
 */
#include "engine/export/decode_wait.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/model/block_state_tracking.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/resources/background_image_decodes.h"

namespace qor::exports {

namespace {

// Waiting, pending or not: nothing pending, a wait on a running decode, or
// something else.
enum class Wait { None, OnDecode, Other };

Wait waitOf(const entities::SceneEntitiesService& entities, const compute::BackgroundImageDecodes& decodes,
            ecs::Entity block) {
  const ecs::Registry& registry = entities.registry;
  Wait wait = Wait::None;
  for (const ecs::Entity e : designblocks::DesignBlockUtils::blockWithRenderBlocks(entities, block)) {
    if (registry.allOf<designblocks::ExternalPendingState>(e)) return Wait::Other;
    if (!registry.allOf<designblocks::PendingState>(e)) continue;
    const auto* waiting = registry.tryGet<designblocks::WaitingOnResource>(e);
    // A pending entity that names no resource, or one whose decode is no longer running, counts as
    // another kind of wait, so the answer turns false as soon as a decode ends.
    if (waiting == nullptr || !decodes.isDecoding(waiting->uri)) return Wait::Other;
    wait = Wait::OnDecode;
  }
  return wait;
}

}  // namespace

bool waitsOnlyOnRunningDecodes(core::ServiceRegistry& services, ecs::Entity block) {
  const auto* decodes = services.getService<compute::BackgroundImageDecodes>();
  const auto& entities = services.get<entities::SceneEntitiesService>();
  if (decodes == nullptr || !decodes->hasHookWork() || !entities.registry.valid(block)) return false;
  bool onDecode = false;
  bool other = false;
  designblocks::DesignBlockUtils::visitHierarchy(entities, block, [&](ecs::Entity, ecs::Entity entity) {
    // The visitor has no result to stop the traversal with, so once the answer is settled the
    // remaining entities are passed over without being classified.
    if (other) return;
    const Wait wait = waitOf(entities, *decodes, entity);
    other = wait == Wait::Other;
    onDecode = onDecode || wait == Wait::OnDecode;
  });
  return onDecode && !other;
}

}  // namespace qor::exports
