#include "engine/operations/reflected_properties.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/model/synced_properties.h"
#include "engine/entities/entities_service.h"
#include "engine/reflection/component_reflection.h"

namespace qor::operations {

Result<void> setReflectedValue(core::ServiceRegistry& services, ecs::Entity block, const std::string& key,
                               const std::string& component, const std::string& property, const ecs::MetaAny& value) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto written = reflection::ComponentReflectionUtils::setComponentValue(entities, block, component, property, value);
  if (!written.hasValue()) return written;
  designblocks::DesignBlockUtils::markSyncedPropertyDirty(
      entities, block, key, [component, property, value](core::ServiceRegistry& target, ecs::Entity other) {
        (void)reflection::ComponentReflectionUtils::setComponentValue(target.get<entities::SceneEntitiesService>(),
                                                                      other, component, property, value);
      });
  return {};
}

}  // namespace qor::operations
