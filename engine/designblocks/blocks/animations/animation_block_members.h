// The members of AnimationBlock<TBlock, TProps>, for the sources of the
// animation types. Each type's source defines its setup record and then
// instantiates the template for the type:
//   template <> constexpr auto kAnimationSetup<XAnimationBlock> = ...;
//   template class AnimationBlock<XAnimationBlock, XAnimation>;
#pragma once

#include <type_traits>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/animation_block.h"
#include "engine/designblocks/base/props_form.h"
#include "engine/designblocks/base/render_block_components.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

// The order of the two steps matters: the shared components may write a Linear easing, so the
// record's own easing has to come second to win. It is written even when the component defaults
// switch easing off.
template <typename TBlock, typename TProps>
void AnimationBlock<TBlock, TProps>::addComponents(SceneEntitiesService& entities, Entity entity) const {
  // The record's specialisation must be declared before this body is instantiated, so a type's
  // source places its record above the explicit instantiation.
  constexpr const AnimationSetup<TProps>& setup = kAnimationSetup<TBlock>;
  renderblocks::addAnimationComponents(entities, entity, setup.components);
  if (setup.easing) entities.registry.emplaceOrReplace<animation::AnimationEasing>(entity, *setup.easing);
}

template <typename TBlock, typename TProps>
bool AnimationBlock<TBlock, TProps>::getTextAnimationProps(Entity entity, SceneEntitiesService& entities,
                                                           animation::TextAnimationOverride& description) const {
  constexpr const AnimationSetup<TProps>& setup = kAnimationSetup<TBlock>;
  // When the record has a split function, its answer is final: false is returned as it is and the
  // interface's default is not asked.
  if (setup.textSplit != nullptr) return setup.textSplit(entity, entities, description);
  return IDesignBlock::getTextAnimationProps(entity, entities, description);
}

// The apply and evaluate pointers are tested separately, so a record can supply one and keep the
// interface's behaviour for the other.
template <typename TBlock, typename TProps>
void AnimationBlock<TBlock, TProps>::applyAnimation(Entity animation, Entity target, SceneEntitiesService& entities,
                                                    const AnimationEvaluation& evaluation) const {
  constexpr const AnimationSetup<TProps>& setup = kAnimationSetup<TBlock>;
  if (setup.apply != nullptr) {
    setup.apply(animation, target, entities, evaluation);
  } else {
    IDesignBlock::applyAnimation(animation, target, entities, evaluation);
  }
}

template <typename TBlock, typename TProps>
void AnimationBlock<TBlock, TProps>::evaluateAnimation(Entity animation, SceneEntitiesService& entities,
                                                       const AnimationEvaluation& evaluation,
                                                       animation::AnimationOverrides& overrides, glm::vec2 position,
                                                       glm::vec2 size, AnimationTarget target) const {
  constexpr const AnimationSetup<TProps>& setup = kAnimationSetup<TBlock>;
  if (setup.evaluate != nullptr) {
    // The overrides are handed on as received, so values set earlier are visible to the record's
    // function and stay unless it changes them.
    setup.evaluate(animation, entities, evaluation, overrides, position, size, target);
  } else {
    IDesignBlock::evaluateAnimation(animation, entities, evaluation, overrides, position, size, target);
  }
}

template <typename TBlock, typename TProps>
void AnimationBlock<TBlock, TProps>::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                                               Entity entity) const {
  // Unlike the operations above, the document form has no fallback to the interface: the record's
  // pointer is passed on as it stands, here and in deserialize.
  writePropsForm(services.get<SceneEntitiesService>(), entity, archive, kAnimationSetup<TBlock>.write);
}

// The props read replace the block's without an event.
template <typename TBlock, typename TProps>
void AnimationBlock<TBlock, TProps>::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                                 Entity entity) const {
  auto& entities = services.get<SceneEntitiesService>();
  // The result lands in a local first. If the read throws, the assignment below is not reached and
  // the block keeps its earlier props.
  TProps props = readPropsForm(entities, entity, archive, kAnimationSetup<TBlock>.read);
  // An empty props type has nothing to store, so the assignment is compiled out, but the read
  // above still runs and can still fail.
  if constexpr (!std::is_empty_v<TProps>) renderblocks::propsForReading<TProps>(entities, entity) = std::move(props);
}

// The document form of a type whose props store nothing: its version, 1.
template <typename TProps>
void writeVersionOnlyForm(cereal::JSONOutputArchive& archive, const TProps& /*props*/) {
  types::jsonfields::writeVersion(archive, 1);
}

// The unused props parameter gives this the signature of a setup record's read pointer. The number
// read is dropped, so no version value is refused here.
template <typename TProps>
void readVersionOnlyForm(cereal::JSONInputArchive& archive, TProps& /*props*/) {
  types::jsonfields::readVersion(archive);
}

}  // namespace qor::designblocks
