/*
 * Reads and fills the animation slots of a block. Every entry point first makes sure that the
 * block is known. setAnimation then checks the scope, the kind of the animation and the text rule
 * in that order, and hands over to fillSlot only when all have passed, so a refused call changes
 * nothing.
 */
#include "engine/operations/block_animations.h"

#include <cstdint>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/animation_actions.h"
#include "engine/entities/entities_service.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/scene/scene_components.h"
#include "engine/operations/block_checks.h"

namespace qor::operations {

namespace {

using animation::BlockAnimations;

// Whether the animation is of the kind the slot takes.
bool fitsSlot(const ecs::Registry& registry, ecs::Entity animation, AnimationSlot slot) {
  // The animation has to be alive when its tags are read; setAnimation tests that first in the
  // same condition. In and out share one tag, so an animation made for either fits both slots,
  // while a loop animation needs its own tag.
  if (slot == AnimationSlot::Loop) return registry.allOf<animation::LoopAnimationTag>(animation);
  return registry.allOf<animation::InOutAnimationTag>(animation);
}

ErrorId wrongKindError(AnimationSlot slot) {
  switch (slot) {
    case AnimationSlot::In:
      return ErrorId::BLOCK_ANIMATION_NOT_IN_TYPE;
    case AnimationSlot::Loop:
      return ErrorId::BLOCK_ANIMATION_NOT_LOOP_TYPE;
    case AnimationSlot::Out:
      // Out leaves the switch for the return at the end, which gives the function a result on
      // every path.
      break;
  }
  return ErrorId::BLOCK_ANIMATION_NOT_OUT_TYPE;
}

// Each slot has its own action, and the switch has no default: a value outside the enumeration
// would change nothing.
void fillSlot(entities::SceneEntitiesService& entities, ecs::Entity block, AnimationSlot slot, ecs::Entity animation) {
  namespace actions = designblocks::DesignBlockActions;
  switch (slot) {
    case AnimationSlot::In:
      actions::setInAnimation(entities, block, animation, false);
      return;
    case AnimationSlot::Loop:
      actions::setLoopAnimation(entities, block, animation, false);
      return;
    case AnimationSlot::Out:
      actions::setOutAnimation(entities, block, animation, false);
      return;
  }
}

}  // namespace

Result<bool> supportsAnimation(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  // One of the three components is enough to rule the block out.
  return !entities.registry.anyOf<designblocks::Camera, scene::SceneTag, designblocks::RenderBlockTag>(block);
}

Result<ecs::Entity> getAnimation(core::ServiceRegistry& services, ecs::Entity block, AnimationSlot slot) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  const auto* animations = entities.registry.tryGet<BlockAnimations>(block);
  // A block that never had animations lacks the component, which is a normal answer and not an
  // error.
  if (animations == nullptr) return ecs::nullEntity;
  switch (slot) {
    case AnimationSlot::In:
      return animations->in;
    case AnimationSlot::Loop:
      return animations->loop;
    case AnimationSlot::Out:
      break;
  }
  return animations->out;
}

Result<void> setAnimation(core::ServiceRegistry& services, ecs::Entity block, AnimationSlot slot,
                          ecs::Entity animation) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  // Checked before the animation is looked at, so a caller without the scope gets that error even
  // when the animation is wrong too.
  if (auto error = checkScope(services, block, "appearance/animation")) return std::move(*error);
  const ecs::Registry& registry = entities.registry;
  // The errors below carry the id of the animation under "blockId", not that of the block being
  // animated.
  const auto animationId = static_cast<std::int64_t>(animation);
  // An id that is not alive carries no tags: it is refused as the wrong kind.
  if (!registry.valid(animation) || !fitsSlot(registry, animation, slot)) {
    return Error(wrongKindError(slot), {{"blockId", animationId}});
  }
  // The loop slot is left out, so there a text animation is not tied to text blocks.
  if (slot != AnimationSlot::Loop && registry.allOf<animation::TextAnimationTag>(animation) &&
      !registry.allOf<designblocks::Text>(block)) {
    return Error(ErrorId::BLOCK_ANIMATION_TEXT_ONLY, {{"blockId", animationId}});
  }
  fillSlot(entities, block, slot, animation);
  return {};
}

}  // namespace qor::operations
