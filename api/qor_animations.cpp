// Animation slots: a design block refers to up to three animation render
// blocks (in, loop, out) through its BlockAnimations. These methods create
// animation blocks by type, tell which blocks can be animated, and read and
// fill the three slots.
#include <cstdint>
#include <string>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/animation_actions.h"
#include "engine/designblocks/model/design_block.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/scene/scene_components.h"

namespace qor {

namespace {

using animation::BlockAnimations;


using SlotSetter = void (*)(entities::SceneEntitiesService&, ecs::Entity, ecs::Entity, bool);

// Which tag the slot asks of the animation, the error when it is missing,
// whether text animations are held to text blocks, and the action that
// fills the slot.
template <typename KindTag>
struct SlotRule {
  ErrorId wrongKind;
  bool textOnlyCheck;
  SlotSetter fill;
};

template <typename KindTag>
QORResult<void> setSlot(QOR& api, Block block, Block animation, const SlotRule<KindTag>& rule) {
  auto& entities = api.getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  if (auto error = checkPermission(api, block, "appearance/animation")) return std::move(*error);

  const ecs::Registry& registry = entities.registry;
  const ecs::Entity animationEntity = toEntity(animation);
  const std::int64_t animationId = static_cast<std::int64_t>(animation);
  // An id that is not alive carries no tags: it is refused as the wrong kind.
  const bool alive = registry.valid(animationEntity);
  if (!alive || !registry.allOf<KindTag>(animationEntity)) {
    return Error(rule.wrongKind, {{"blockId", animationId}});
  }
  if (rule.textOnlyCheck && registry.allOf<animation::TextAnimationTag>(animationEntity) &&
      !registry.allOf<designblocks::Text>(toEntity(block))) {
    return Error(ErrorId::BLOCK_ANIMATION_TEXT_ONLY, {{"blockId", animationId}});
  }

  // The replaced animation stays in the scene, connected to nothing.
  rule.fill(entities, toEntity(block), animationEntity, false);
  return {};
}

QORResult<Block> getSlot(QOR& api, Block block, ecs::Entity BlockAnimations::*slot) {
  const auto& entities = api.getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const auto* animations = entities.registry.tryGet<BlockAnimations>(toEntity(block));
  if (animations == nullptr) return static_cast<Block>(ecs::nullEntity);
  return static_cast<Block>(animations->*slot);
}

}  // namespace

QORResult<Block> QOR::createAnimation(const std::string& type) {
  auto& types = getServices().get<designblocks::DesignBlocksRegistry>();
  const std::string key = toAnimationTypeURI(type);
  if (types.tryGet(key) == nullptr) return Error(ErrorId::BLOCK_ANIMATION_TYPE_NOT_REGISTERED, {{"type", key}});
  return static_cast<Block>(designblocks::DesignBlockActions::createBlock(getServices(), key));
}

QORResult<bool> QOR::supportsAnimation(Block block) {
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  return !entities.registry.anyOf<designblocks::Camera, scene::SceneTag, designblocks::RenderBlockTag>(
      toEntity(block));
}

QORResult<Block> QOR::getInAnimation(Block block) { return getSlot(*this, block, &BlockAnimations::in); }
QORResult<Block> QOR::getLoopAnimation(Block block) { return getSlot(*this, block, &BlockAnimations::loop); }
QORResult<Block> QOR::getOutAnimation(Block block) { return getSlot(*this, block, &BlockAnimations::out); }

QORResult<void> QOR::setInAnimation(Block block, Block animation) {
  return setSlot(*this, block, animation,
                 SlotRule<animation::InOutAnimationTag>{ErrorId::BLOCK_ANIMATION_NOT_IN_TYPE, true,
                                                        &designblocks::DesignBlockActions::setInAnimation});
}

QORResult<void> QOR::setLoopAnimation(Block block, Block animation) {
  return setSlot(*this, block, animation,
                 SlotRule<animation::LoopAnimationTag>{ErrorId::BLOCK_ANIMATION_NOT_LOOP_TYPE, false,
                                                       &designblocks::DesignBlockActions::setLoopAnimation});
}

QORResult<void> QOR::setOutAnimation(Block block, Block animation) {
  return setSlot(*this, block, animation,
                 SlotRule<animation::InOutAnimationTag>{ErrorId::BLOCK_ANIMATION_NOT_OUT_TYPE, true,
                                                        &designblocks::DesignBlockActions::setOutAnimation});
}

}  // namespace qor
