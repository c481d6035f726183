#include "engine/operations/reflected_properties.h"

#include <functional>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/stored_value_bounds.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/operations/property_owner_hint.h"
#include "engine/operations/scene_properties.h"
#include "engine/reflection/component_reflection.h"

namespace qor::operations {

namespace {

using Write = std::function<Result<void>(core::ServiceRegistry&, ecs::Entity)>;

// The write of the member into one block. The scene's layout is switched,
// not just stored: the switch makes the stack of the scene's pages or takes
// them out of it, as a load of the scene finds them (a stack layout without
// its stack reads back with a stack made anew). The member's "#byRef" twin
// names the same field.
Write writeOf(const std::string& component, const std::string& property, const ecs::MetaAny& value) {
  if (component == "qor/designblocks/SceneProps" && (property == "layout" || property == "layout#byRef")) {
    if (const auto* layout = value.tryCast<types::SceneLayout>()) {
      return [component, property, value, to = *layout](core::ServiceRegistry& services, ecs::Entity block) {
        const auto& registry = services.get<entities::SceneEntitiesService>().registry;
        // A block that is no scene gets the error of component reflection.
        if (!registry.valid(block) || !registry.allOf<designblocks::SceneProps>(block)) {
          return reflection::ComponentReflectionUtils::setComponentValue(
              services.get<entities::SceneEntitiesService>(), block, component, property, value);
        }
        return setSceneLayout(services, block, to);
      };
    }
  }
  return [component, property, value](core::ServiceRegistry& services, ecs::Entity block) {
    auto& scene = services.get<entities::SceneEntitiesService>();
    return reflection::ComponentReflectionUtils::setComponentValue(
        scene, block, component, property, value, [&scene, block] { return blockTypeText(scene.registry, block); });
  };
}

// A block refused for lacking the component of `key` hears where the key
// belongs, where that is another block it uses: that block, where it has
// the key's member, else the kind of block that has it.
Error withOwnerHint(Error error, entities::SceneEntitiesService& scene, ecs::Entity block, const std::string& key,
                    const std::string& component, const std::string& property) {
  if (error.entries().empty() || !error.entries()[0].context.empty()) return error;
  const std::string_view id = error.id();
  if (id != "UTILS.REFLECTION_ENTITY_MISSING_COMPONENT" && id != "UTILS.REFLECTION_COMPONENT_NOT_SET") return error;
  const auto holdsKey = [&](ecs::Entity used) {
    return reflection::ComponentReflectionUtils::getComponentValue(scene, used, component, property).hasValue();
  };
  error.entries()[0].context = propertyOwnerHint(scene.registry, block, key, holdsKey);
  return error;
}

}  // namespace

Result<ecs::MetaAny> getReflectedValue(core::ServiceRegistry& services, ecs::Entity block, const std::string& key,
                                       const std::string& component, const std::string& property) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto value = reflection::ComponentReflectionUtils::getComponentValue(scene, block, component, property);
  if (!value.hasValue()) return withOwnerHint(std::move(value).error(), scene, block, key, component, property);
  return value;
}

Result<void> setReflectedValue(core::ServiceRegistry& services, ecs::Entity block, const std::string& key,
                               const std::string& component, const std::string& property, const ecs::MetaAny& value) {
  if (auto refused = designblocks::checkStoredMember(key, component, property, value)) return std::move(*refused);
  Write write = writeOf(component, property, value);
  auto written = write(services, block);
  if (!written.hasValue()) {
    return withOwnerHint(std::move(written).error(), services.get<entities::SceneEntitiesService>(), block, key,
                         component, property);
  }
  designblocks::DesignBlockUtils::markSyncedPropertyDirty(
      services.get<entities::SceneEntitiesService>(), block, key,
      [write = std::move(write)](core::ServiceRegistry& target, ecs::Entity other) { (void)write(target, other); });
  return {};
}

}  // namespace qor::operations
