/*
 * Reads and writes the settings that a scene keeps in its props, each time after checking the
 * block it is given. Reads go through one shared helper that copies a field out. Writes of the
 * mode and the font size unit patch the props directly, while layout and design unit are handed to
 * the scene actions.
 */
#include "engine/operations/scene_properties.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/operations/block_checks.h"
#include "engine/scene/scene_actions.h"

namespace qor::operations {

namespace {

using designblocks::SceneProps;

// The block check, then the scene's props.
Result<const SceneProps*> scenePropsOf(core::ServiceRegistry& services, ecs::Entity scene) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, scene)) return std::move(*error);
  // The pointer leads into the registry's own storage, so callers use it at once and do not keep
  // it.
  const auto* props = entities.registry.tryGet<SceneProps>(scene);
  // A known block that is no scene ends here, with a different error than an unknown block.
  if (props == nullptr) return Error(ErrorId::SCENE_NOT_VALID);
  return props;
}

// The member pointer picks both the field and the result type: passing the layout member yields a
// scene layout.
template <typename Member>
Result<Member> readSceneProp(core::ServiceRegistry& services, ecs::Entity scene, Member SceneProps::*member) {
  auto props = scenePropsOf(services, scene);
  if (!props) return std::move(props).error();
  return (*props)->*member;
}

// Changes the scene's props in one patch.
template <typename Change>
Result<void> patchSceneProps(core::ServiceRegistry& services, ecs::Entity scene, Change&& change) {
  // The props are looked up only for the checks; the write goes through the registry, not through
  // this const pointer.
  auto props = scenePropsOf(services, scene);
  if (!props) return std::move(props).error();
  services.get<entities::SceneEntitiesService>().registry.patch<SceneProps>(scene, std::forward<Change>(change));
  return {};
}

}  // namespace

Result<types::SceneMode> getSceneMode(core::ServiceRegistry& services, ecs::Entity scene) {
  auto mode = readSceneProp(services, scene, &SceneProps::mode);
  if (!mode) return std::move(mode).error();
  // Two layers are told apart: a failed result means the scene check failed, an empty optional
  // means a valid scene whose mode was never filled in. The double dereference below removes both.
  if (!mode->has_value()) return Error(ErrorId::SCENE_NO_MODE);
  return **mode;
}

Result<void> setSceneMode(core::ServiceRegistry& services, ecs::Entity scene, types::SceneMode mode) {
  return patchSceneProps(services, scene, [mode](SceneProps& props) { props.mode = mode; });
}

Result<types::SceneLayout> getSceneLayout(core::ServiceRegistry& services, ecs::Entity scene) {
  return readSceneProp(services, scene, &SceneProps::layout);
}

Result<void> setSceneLayout(core::ServiceRegistry& services, ecs::Entity scene, types::SceneLayout layout) {
  // Only an unknown block is refused at this point; the props are not looked up as they are for
  // the patched fields.
  if (auto error = scene::unknownBlockError(services.get<entities::SceneEntitiesService>(), scene)) return std::move(*error);
  return scene::SceneActions::setSceneLayout(services, scene, layout);
}

Result<types::DesignUnit> getDesignUnit(core::ServiceRegistry& services, ecs::Entity scene) {
  return readSceneProp(services, scene, &SceneProps::designUnit);
}

Result<void> setDesignUnit(core::ServiceRegistry& services, ecs::Entity scene, types::DesignUnit unit) {
  if (auto error = scene::unknownBlockError(services.get<entities::SceneEntitiesService>(), scene)) return std::move(*error);
  return scene::SceneActions::convertToDesignUnit(services, unit);
}

Result<types::FontUnit> getFontSizeUnit(core::ServiceRegistry& services, ecs::Entity scene) {
  return readSceneProp(services, scene, &SceneProps::fontSizeUnit);
}

Result<void> setFontSizeUnit(core::ServiceRegistry& services, ecs::Entity scene, types::FontUnit unit) {
  // Only the unit changes in this patch; no font size is converted along with it.
  return patchSceneProps(services, scene, [unit](SceneProps& props) { props.fontSizeUnit = unit; });
}

}  // namespace qor::operations
