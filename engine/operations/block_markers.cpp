/*
 * Switches and reads block states that are stored as the mere presence of a tag component. Two
 * tags are named for the negative state, HiddenTag and DisableHighlightTag, so their setters and
 * getters invert the flag, and a block without tags is visible and highlighted. Reads share one
 * checked helper; writes end in setMarker once their checks have passed, so a refused call leaves
 * the registry as it was. The order of the checks decides which error a caller sees when several
 * apply.
 */
#include "engine/operations/block_markers.h"

#include <optional>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/operations/block_checks.h"

namespace qor::operations {

namespace {

// Adds the marker unless the block already carries it, so that a repeated
// switch raises no second construction signal.
template <typename Tag>
void setMarker(ecs::Registry& registry, ecs::Entity block, bool present) {
  if (present) {
    registry.getOrEmplace<Tag>(block);
  } else {
    // Runs without asking whether the tag is there, so switching off twice ends in the same state
    // as once.
    registry.remove<Tag>(block);
  }
}

// The block check, then the refusal of render blocks with `id`.
std::optional<Error> checkMarkable(const entities::SceneEntitiesService& entities, ecs::Entity block, ErrorId id) {
  // The block check comes first so that the render-block test only reads components of a known
  // block.
  if (auto error = scene::unknownBlockError(entities, block)) return error;
  return refuseRenderBlock(entities.registry, block, id);
}

// Whether the block carries the marker, after the checks.
template <typename Tag>
Result<bool> hasMarker(core::ServiceRegistry& services, ecs::Entity block, ErrorId id) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = checkMarkable(entities, block, id)) return std::move(*error);
  // The answer is the raw presence of the tag. Callers whose tag means the opposite of their
  // question pass it through negated.
  return entities.registry.allOf<Tag>(block);
}

// The block check, the scope, the render-block refusal, then the marker.
template <typename Tag>
Result<void> setScopedMarker(core::ServiceRegistry& services, ecs::Entity block, const char* scope, ErrorId id,
                             bool present) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  // The scope is asked before the block's nature: a render block without the scope reports the
  // missing scope, not `id`.
  if (auto error = checkScope(services, block, scope)) return std::move(*error);
  if (auto error = refuseRenderBlock(entities.registry, block, id)) return std::move(*error);
  setMarker<Tag>(entities.registry, block, present);
  return {};
}

// Audio blocks are hidden by their type: a load gives them the tag back
// whatever the document says, so they cannot be shown.
std::optional<Error> refuseShowingHiddenType(const ecs::Registry& registry, ecs::Entity block, bool visible) {
  // Only showing is refused. Hiding an audio block passes this check and succeeds, while
  // setVisible(audio, true) fails with the type key in the error.
  if (!visible || typeKeyOf(registry, block) != "//velmar.qor/audio") return std::nullopt;
  return Error(ErrorId::BLOCK_TYPE_NO_VISIBILITY_STATE, {{"type", typeKeyOf(registry, block)}});
}

Result<bool> negated(Result<bool> value) {
  // `!value` asks whether the Result holds an error, and `!*value` flips the bool. An error is
  // handed on unchanged, so an unknown block never turns into a true or false answer.
  if (!value) return std::move(value).error();
  return !*value;
}

}  // namespace

// Repeats the steps of setScopedMarker instead of calling it, because the refusal for audio blocks
// has to come between the render-block check and the change.
Result<void> setVisible(core::ServiceRegistry& services, ecs::Entity block, bool visible) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (auto error = checkScope(services, block, "layer/visibility")) return std::move(*error);
  if (auto error = refuseRenderBlock(entities.registry, block, ErrorId::BLOCK_TYPE_NO_VISIBILITY_STATE)) {
    return std::move(*error);
  }
  if (auto error = refuseShowingHiddenType(entities.registry, block, visible)) return std::move(*error);
  // Inverted: `visible` true gives `present` false, which removes HiddenTag.
  setMarker<designblocks::HiddenTag>(entities.registry, block, !visible);
  return {};
}

Result<bool> isVisible(core::ServiceRegistry& services, ecs::Entity block) {
  // For a block without HiddenTag, hasMarker gives false and negated makes it true.
  return negated(hasMarker<designblocks::HiddenTag>(services, block, ErrorId::BLOCK_TYPE_NO_VISIBILITY_STATE));
}

Result<void> setClipped(core::ServiceRegistry& services, ecs::Entity block, bool clipped) {
  // ClippedTag names the state itself, so the flag goes in as it is.
  return setScopedMarker<designblocks::ClippedTag>(services, block, "layer/clipping",
                                                   ErrorId::BLOCK_TYPE_CANNOT_BE_CLIPPED, clipped);
}

Result<bool> isClipped(core::ServiceRegistry& services, ecs::Entity block) {
  return hasMarker<designblocks::ClippedTag>(services, block, ErrorId::BLOCK_TYPE_CANNOT_BE_CLIPPED);
}

Result<void> setTransformLocked(core::ServiceRegistry& services, ecs::Entity block, bool locked) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  // No scope is asked for here, nor for highlighting; visibility and clipping do ask for one.
  if (auto error = checkMarkable(entities, block, ErrorId::BLOCK_TYPE_CANNOT_BE_LOCKED)) return std::move(*error);
  // Stands before the change and does not look at `locked`, so both directions fail alike. Reading
  // a camera's state through isTransformLocked is not refused.
  if (entities.registry.allOf<designblocks::Camera>(block)) return Error(ErrorId::BLOCK_CAMERA_TRANSFORM_LOCK);
  setMarker<designblocks::TransformLockedTag>(entities.registry, block, locked);
  return {};
}

Result<bool> isTransformLocked(core::ServiceRegistry& services, ecs::Entity block) {
  return hasMarker<designblocks::TransformLockedTag>(services, block, ErrorId::BLOCK_TYPE_CANNOT_BE_LOCKED);
}

Result<void> setHighlightingEnabled(core::ServiceRegistry& services, ecs::Entity block, bool enabled) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = checkMarkable(entities, block, ErrorId::BLOCK_TYPE_NO_HIGHLIGHTING)) return std::move(*error);
  // Inverted as in setVisible: enabling removes the tag, disabling adds it.
  setMarker<designblocks::DisableHighlightTag>(entities.registry, block, !enabled);
  return {};
}

Result<bool> isHighlightingEnabled(core::ServiceRegistry& services, ecs::Entity block) {
  // The inversion matches the setter's; changing it in only one of the two would make a read
  // contradict the last write.
  return negated(hasMarker<designblocks::DisableHighlightTag>(services, block, ErrorId::BLOCK_TYPE_NO_HIGHLIGHTING));
}

}  // namespace qor::operations
