/*
 * Decides whether a pending block hierarchy is held up by running decodes or loads alone.
 * waitsOnlyOnRunningWork gathers the two services, walks the hierarchy and combines what waitOf
 * reports for each block; a single wait of another kind makes the answer false.
 */
#include "engine/export/running_work_wait.h"

#include <string>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_state_tracking.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/resources/background_image_decodes.h"
#include "engine/resources/resource_registry.h"

namespace qor::exports {

namespace {

// Waiting, pending or not: nothing pending, a wait on a decode or a load
// that still runs, or something else.
enum class Wait { None, OnRunningWork, Other };

// The work that may still run: the background decodes and the resource
// loads (either may be missing).
struct RunningWork {
  // Borrowed from the service registry for the length of one query.
  const compute::BackgroundImageDecodes* decodes;
  const resource::ResourceRegistry* resources;

  bool runsFor(const std::string& uri) const {
    return (decodes != nullptr && decodes->isDecoding(uri)) || (resources != nullptr && resources->isLoading(uri));
  }
};

Wait waitOf(const entities::SceneEntitiesService& entities, const RunningWork& work, ecs::Entity block) {
  const ecs::Registry& registry = entities.registry;
  Wait wait = Wait::None;
  for (const ecs::Entity e : designblocks::DesignBlockUtils::blockWithRenderBlocks(entities, block)) {
    // Checked before PendingState, since an external wait rules the block out whether or not the
    // other state is set.
    if (registry.allOf<designblocks::ExternalPendingState>(e)) return Wait::Other;
    if (!registry.allOf<designblocks::PendingState>(e)) continue;
    const auto* waiting = registry.tryGet<designblocks::WaitingOnResource>(e);
    // A pending entity that names no resource, or one whose work has ended, needs a new attempt,
    // so the search stops at once.
    if (waiting == nullptr || !work.runsFor(waiting->uri)) return Wait::Other;
    wait = Wait::OnRunningWork;
  }
  return wait;
}

}  // namespace

bool waitsOnlyOnRunningWork(core::ServiceRegistry& services, ecs::Entity block) {
  const RunningWork work{services.getService<compute::BackgroundImageDecodes>(),
                         services.getService<resource::ResourceRegistry>()};
  const bool decoding = work.decodes != nullptr && work.decodes->hasHookWork();
  const bool loading = work.resources != nullptr && work.resources->hasPendingLoads();
  const auto& entities = services.get<entities::SceneEntitiesService>();
  // With no work under way or an invalid block, the walk is spared.
  if ((!decoding && !loading) || !entities.registry.valid(block)) return false;
  bool onRunningWork = false;
  bool other = false;
  designblocks::DesignBlockUtils::visitHierarchy(entities, block, [&](ecs::Entity, ecs::Entity entity) {
    // The visitor does not end the walk, so the remaining blocks are skipped cheaply once the
    // answer is settled.
    if (other) return;
    const Wait wait = waitOf(entities, work, entity);
    other = wait == Wait::Other;
    onRunningWork = onRunningWork || wait == Wait::OnRunningWork;
  });
  // A hierarchy with nothing pending gives false too, so the caller does not wait for nothing.
  return onRunningWork && !other;
}

}  // namespace qor::exports
