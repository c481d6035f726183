/*
 * Reads and writes the easing, writing style and overlap of an animation block straight in the
 * scene's component registry. Each accessor runs one shared check first and touches the component
 * only when the check passes, because reading or patching needs a component that is there. The
 * caller supplies the error for a missing component, so the single text component can answer
 * differently for writing style and for overlap.
 */
#include "api/playback/qor_animation_properties.h"

#include <cmath>
#include <utility>

#include "api/base/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/render_blocks.h"

namespace qor {

namespace {

using animation::AnimationEasing;
using animation::TextAnimationProps;
using animation::TextAnimationWritingStyle;

// The block check, the animation check, then the component C, whose absence
// is `missing`.
template <typename C>
std::optional<Error> checkAnimation(const entities::SceneEntitiesService& entities, Block block, ErrorId missing) {
  // The id comes first because the queries below are meant for live entities; a dead id keeps the
  // error of isInvalid and is not reported as a block of the wrong kind.
  if (auto error = isInvalid(entities, block)) return error;
  if (!entities.registry.allOf<designblocks::AnimationBlockTag>(toEntity(block))) {
    return Error(ErrorId::BLOCK_TARGET_NOT_AN_ANIMATION);
  }
  // An easing-only animation asked for its overlap ends here with the overlap error, and asked for
  // its writing style with the writing style error.
  if (!entities.registry.allOf<C>(toEntity(block))) return Error(missing);
  return std::nullopt;
}


}  // namespace

QORResult<AnimationEasing> getAnimationEasing(QOR& qor, Block block) {
  const auto& entities = sceneOf(qor);
  if (auto error = checkAnimation<AnimationEasing>(entities, block, ErrorId::BLOCK_ANIMATION_NO_EASING_PROPERTY_ON_BLOCK)) {
    return std::move(*error);
  }
  return entities.registry.get<AnimationEasing>(toEntity(block));
}

QORResult<void> setAnimationEasing(QOR& qor, Block block, AnimationEasing easing) {
  auto& entities = sceneOf(qor);
  if (auto error = checkAnimation<AnimationEasing>(entities, block, ErrorId::BLOCK_ANIMATION_NO_EASING_PROPERTY_ON_BLOCK)) {
    return std::move(*error);
  }
  // The check has proved that the component exists, so this replaces a value and does not give
  // easing to a block that had none.
  entities.registry.emplaceOrReplace<AnimationEasing>(toEntity(block), easing);
  return {};
}

QORResult<TextAnimationWritingStyle> getTextAnimationWritingStyle(QOR& qor, Block block) {
  const auto& entities = sceneOf(qor);
  if (auto error =
          checkAnimation<TextAnimationProps>(entities, block, ErrorId::BLOCK_ANIMATION_NO_WRITING_STYLE_PROPERTY)) {
    return std::move(*error);
  }
  return entities.registry.get<TextAnimationProps>(toEntity(block)).writingStyle;
}

QORResult<void> setTextAnimationWritingStyle(QOR& qor, Block block, TextAnimationWritingStyle style) {
  auto& entities = sceneOf(qor);
  if (auto error =
          checkAnimation<TextAnimationProps>(entities, block, ErrorId::BLOCK_ANIMATION_NO_WRITING_STYLE_PROPERTY)) {
    return std::move(*error);
  }
  // Patching one field keeps the overlap stored in the same component.
  entities.registry.patch<TextAnimationProps>(toEntity(block),
                                              [style](TextAnimationProps& props) { props.writingStyle = style; });
  return {};
}

QORResult<float> getTextAnimationOverlap(QOR& qor, Block block) {
  const auto& entities = sceneOf(qor);
  if (auto error = checkAnimation<TextAnimationProps>(entities, block, ErrorId::BLOCK_ANIMATION_NO_OVERLAP_PROPERTY)) {
    return std::move(*error);
  }
  return entities.registry.get<TextAnimationProps>(toEntity(block)).overlap;
}

QORResult<void> setTextAnimationOverlap(QOR& qor, Block block, float overlap) {
  auto& entities = sceneOf(qor);
  if (auto error = checkAnimation<TextAnimationProps>(entities, block, ErrorId::BLOCK_ANIMATION_NO_OVERLAP_PROPERTY)) {
    return std::move(*error);
  }
  // Tested after the block checks, so a wrong block is reported before a bad value. A refused
  // value leaves the stored overlap as it was; -0.5 and 2 are finite and pass.
  if (!std::isfinite(overlap)) return Error(ErrorId::BLOCK_VALUE_NOT_FINITE, {{"value", static_cast<double>(overlap)}});
  entities.registry.patch<TextAnimationProps>(toEntity(block),
                                              [overlap](TextAnimationProps& props) { props.overlap = overlap; });
  return {};
}

}  // namespace qor
