#include "engine/resources/resource_progression_system.h"

#include <string>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/resources/resource_registry.h"

namespace qor::resource {

void ResourceProgressionSystem::update(core::ServiceRegistry& services) const {
  const std::vector<std::string> finished = services.get<ResourceRegistry>().updatePendingResources(services);
  auto* scene = services.getService<entities::SceneEntitiesService>();
  if (scene == nullptr || finished.empty()) return;
  auto* waiting = scene->registry.findStorage<designblocks::WaitingOnResource>();
  if (waiting == nullptr || waiting->empty()) return;

  std::vector<ecs::Entity> woken;
  for (const auto& uri : finished) {
    for (std::size_t pos = waiting->size(); pos > 0; --pos) {
      const ecs::Entity block = waiting->at(pos - 1);
      if (waiting->get(block).uri == uri) woken.push_back(block);
    }
  }
  for (const ecs::Entity block : woken) {
    scene->registry.remove<designblocks::WaitingOnResource>(block);
    scene->registry.getOrEmplace<designblocks::PendingDoneTag>(block);
  }
}

}  // namespace qor::resource
