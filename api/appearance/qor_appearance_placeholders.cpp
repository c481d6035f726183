// Placeholders: whether a block is a placeholder (a marker), whether its
// placeholder behaviour is on, and which placeholder controls it shows.
#include <source_location>
#include <string>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/placeholder_controls.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/settings/settings_access.h"

namespace qor {

namespace {


// Reads with get, not tryGet, so the entity must carry a DesignBlockType; the callers here run
// isInvalid first. The reference points into the component, so use it at once, as the error
// parameters do.
const std::string& typeKeyOf(const ecs::Registry& registry, ecs::Entity entity) {
  return registry.get<designblocks::DesignBlockType>(entity).key;
}

// The block check, then the block's component T or, when the block lacks
// it, the type error `missing`.
template <typename T>
QORResult<T*> placeholderComponent(entities::SceneEntitiesService& entities, Block block, ErrorId missing,
                                   std::source_location location = std::source_location::current()) {
  // The block check has to come first, since the lookup below and typeKeyOf both work on the
  // entity behind the id.
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  T* component = entities.registry.tryGet<T>(toEntity(block));
  // location is a default argument, so it is filled in where the helper is called. The error
  // therefore names the public method that asked and not this template.
  if (component == nullptr) return Error(missing, {{"type", typeKeyOf(entities.registry, toEntity(block))}}, location);
  // The pointer leads into the registry's own storage. Callers read through it straight away and
  // do not keep it.
  return component;
}

}  // namespace

// Turns the placeholder marker on or off and, for a creator, the matching select scope. Switching
// off removes the marker alone: controls handed out earlier are not taken back here, so
// isPlaceholderEnabled can be false while supportsPlaceholderControls is still true.
QORResult<void> QORAppearanceApi::setPlaceholderEnabled(Block block, bool enabled) {
  auto& services = servicesOf(facade());
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  ecs::Registry& registry = entities.registry;
  const ecs::Entity entity = toEntity(block);
  // Blocks with the render tag are refused before anything is written, so an error leaves marker,
  // controls and scopes as they were.
  if (registry.allOf<designblocks::RenderBlockTag>(entity)) {
    return Error(ErrorId::BLOCK_TYPE_CANNOT_BE_PLACEHOLDER, {{"type", typeKeyOf(registry, entity)}});
  }
  if (enabled) {
    // getOrEmplace lets the call be repeated: enabling a block that is a placeholder already keeps
    // its one marker.
    registry.getOrEmplace<designblocks::IsPlaceholderTag>(entity);
    designblocks::givePlaceholderControls(registry, entity);
  } else {
    registry.remove<designblocks::IsPlaceholderTag>(entity);
  }
  // A creator's placeholder is what an adopter may select.
  const auto& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  // The role comes from the settings in the main registry, while the block lives in the scene
  // registry. In other roles the marker changes and the scopes stay untouched.
  if (settings.role == core::EditorRole::Creator) {
    // The component has to exist before patch can change it, so a block without scopes gets them
    // first, even when the call is switching off.
    registry.getOrEmplace<designblocks::DesignBlockScopes>(entity);
    registry.patch<designblocks::DesignBlockScopes>(
        entity, [enabled](designblocks::DesignBlockScopes& scopes) { scopes.editor.select = enabled; });
  }
  return {};
}

// Refuses the same blocks as the setter. A false answer therefore means a block that could be a
// placeholder but is not, while a render block gives an error.
QORResult<bool> QORAppearanceApi::isPlaceholderEnabled(Block block) {
  const auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Registry& registry = entities.registry;
  const ecs::Entity entity = toEntity(block);
  if (registry.allOf<designblocks::RenderBlockTag>(entity)) {
    return Error(ErrorId::BLOCK_TYPE_CANNOT_BE_PLACEHOLDER, {{"type", typeKeyOf(registry, entity)}});
  }
  return registry.allOf<designblocks::IsPlaceholderTag>(entity);
}

// Answers false for a block without the component, where the two methods below return
// BLOCK_TYPE_NO_PLACEHOLDER_BEHAVIOR. Ask this first to avoid that error. It looks at the
// component only, so it does not depend on the placeholder marker.
QORResult<bool> QORAppearanceApi::supportsPlaceholderBehavior(Block block) {
  const auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  return entities.registry.allOf<designblocks::PlaceholderBehavior>(toEntity(block));
}

QORResult<bool> QORAppearanceApi::isPlaceholderBehaviorEnabled(Block block) {
  // Not const, although the method only reads, because placeholderComponent takes the service by
  // plain reference.
  auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  auto behavior = placeholderComponent<designblocks::PlaceholderBehavior>(
      entities, block, ErrorId::BLOCK_TYPE_NO_PLACEHOLDER_BEHAVIOR);
  if (!behavior.hasValue()) return std::move(behavior).error();
  return behavior.value()->enabled;
}

QORResult<void> QORAppearanceApi::setPlaceholderBehaviorEnabled(Block block, bool enabled) {
  auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  // Serves here as a check only: it proves that the component is there. The write then goes
  // through patch by entity and not through the returned pointer.
  auto behavior = placeholderComponent<designblocks::PlaceholderBehavior>(
      entities, block, ErrorId::BLOCK_TYPE_NO_PLACEHOLDER_BEHAVIOR);
  if (!behavior.hasValue()) return std::move(behavior).error();
  entities.registry.patch<designblocks::PlaceholderBehavior>(
      toEntity(block), [enabled](designblocks::PlaceholderBehavior& value) { value.enabled = enabled; });
  return {};
}

// Tells apart blocks that have controls from those for which the overlay and button methods below
// give BLOCK_TYPE_NO_PLACEHOLDER_CONTROLS.
QORResult<bool> QORAppearanceApi::supportsPlaceholderControls(Block block) {
  const auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  return entities.registry.allOf<designblocks::PlaceholderControls>(toEntity(block));
}

// Overlay and button are separate flags of one component. Patching showOverlay leaves showButton
// as it was.
QORResult<void> QORAppearanceApi::setPlaceholderControlsOverlayEnabled(Block block, bool enabled) {
  auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  auto controls = placeholderComponent<designblocks::PlaceholderControls>(
      entities, block, ErrorId::BLOCK_TYPE_NO_PLACEHOLDER_CONTROLS);
  if (!controls.hasValue()) return std::move(controls).error();
  entities.registry.patch<designblocks::PlaceholderControls>(
      toEntity(block), [enabled](designblocks::PlaceholderControls& value) { value.showOverlay = enabled; });
  return {};
}

// Reports the stored flag alone. It can be true for a block whose placeholder marker is off, since
// the marker is not looked at.
QORResult<bool> QORAppearanceApi::isPlaceholderControlsOverlayEnabled(Block block) {
  auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  auto controls = placeholderComponent<designblocks::PlaceholderControls>(
      entities, block, ErrorId::BLOCK_TYPE_NO_PLACEHOLDER_CONTROLS);
  if (!controls.hasValue()) return std::move(controls).error();
  return controls.value()->showOverlay;
}

// Changes showButton only and never creates the component; a block gets its controls elsewhere,
// such as through setPlaceholderEnabled.
QORResult<void> QORAppearanceApi::setPlaceholderControlsButtonEnabled(Block block, bool enabled) {
  auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  auto controls = placeholderComponent<designblocks::PlaceholderControls>(
      entities, block, ErrorId::BLOCK_TYPE_NO_PLACEHOLDER_CONTROLS);
  if (!controls.hasValue()) return std::move(controls).error();
  entities.registry.patch<designblocks::PlaceholderControls>(
      toEntity(block), [enabled](designblocks::PlaceholderControls& value) { value.showButton = enabled; });
  return {};
}

// Like the overlay getter, a block without controls gives an error and not false, so false means
// that controls exist with the button hidden.
QORResult<bool> QORAppearanceApi::isPlaceholderControlsButtonEnabled(Block block) {
  auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  auto controls = placeholderComponent<designblocks::PlaceholderControls>(
      entities, block, ErrorId::BLOCK_TYPE_NO_PLACEHOLDER_CONTROLS);
  if (!controls.hasValue()) return std::move(controls).error();
  return controls.value()->showButton;
}

}  // namespace qor
