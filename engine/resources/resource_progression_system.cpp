#include "engine/resources/resource_progression_system.h"

#include <string>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/system_pass.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/resources/resource_registry.h"

namespace qor::resource {

void ResourceProgressionSystem::update(core::ServiceRegistry& services) const {
  // The callbacks of finished loads go on with the operations that started
  // them, at a door of the frame's pass.
  const std::vector<std::string> finished = [&services] {
    const entities::SystemPassDoor door(services);
    return services.get<ResourceRegistry>().updatePendingResources(services);
  }();
  auto* scene = services.getService<entities::SceneEntitiesService>();
  if (scene == nullptr || finished.empty()) return;
  auto* waiting = scene->registry.findStorage<designblocks::WaitingOnResource>();
  if (waiting == nullptr || waiting->empty()) return;

  std::vector<ecs::Entity> woken;
  for (const auto& uri : finished) {
    // A block waits on a shader by its key: any finished shader source (the
    // shader's own or one it includes) wakes it, and its next draw asks the
    // shader library again.
    const bool shaderSource = uri.starts_with("bundle://velmar.dravik/shaders/");
    for (std::size_t pos = waiting->size(); pos > 0; --pos) {
      const ecs::Entity block = waiting->at(pos - 1);
      const std::string& awaited = waiting->get(block).uri;
      if (awaited == uri || (shaderSource && awaited.starts_with("//velmar.dravik/shader/"))) woken.push_back(block);
    }
  }
  for (const ecs::Entity block : woken) {
    scene->registry.remove<designblocks::WaitingOnResource>(block);
    scene->registry.getOrEmplace<designblocks::PendingDoneTag>(block);
  }
}

}  // namespace qor::resource
