#include "engine/resources/resource_progression_system.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/system_pass.h"
#include "engine/resources/resource_registry.h"
#include "engine/resources/waiting_blocks.h"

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
  // A block waits on a shader by its key: any finished shader source (the
  // shader's own or one it includes) wakes it, and its next draw asks the
  // shader library again.
  const bool shaderSource = std::ranges::any_of(
      finished, [](const std::string& uri) { return uri.starts_with("bundle://velmar.dravik/shaders/"); });
  wakeWaitingBlocks(scene->registry, [&finished, shaderSource](const std::string& awaited) {
    if (shaderSource && awaited.starts_with("//velmar.dravik/shader/")) return true;
    return std::ranges::find(finished, awaited) != finished.end();
  });
}

}  // namespace qor::resource
