// The animations made for text: merge text (words slide in from alternating
// sides and fade), spread text (characters move apart from or towards the
// block's centre) and typewriter text (characters or words appear one after
// another). On a text block the text renderer evaluates them per line, word
// or character, with the unit's box as the target; elsewhere they animate
// the whole block.
#pragma once

#include "engine/designblocks/model/design_block.h"
#include "engine/model/animation/animation_components.h"

namespace qor::designblocks {

inline constexpr const char* kMergeTextAnimationBlockKey = "//velmar.qor/animation/merge_text";
inline constexpr const char* kSpreadTextAnimationBlockKey = "//velmar.qor/animation/spread_text";
inline constexpr const char* kTypewriterTextAnimationBlockKey = "//velmar.qor/animation/typewriter_text";

#define QOR_TEXT_ANIMATION_BLOCK(Name)                                                                          \
  class Name##TextAnimationBlock final : public DesignBlock<Name##TextAnimationBlock, Name##TextAnimation> {    \
   public:                                                                                                       \
    void addComponents(SceneEntitiesService& entities, Entity entity) const override;                           \
    bool getTextAnimationProps(Entity entity, SceneEntitiesService& entities,                                   \
                               animation::TextAnimationOverride& description) const override;                   \
    void evaluateAnimation(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation, \
                           animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 size,        \
                           AnimationTarget target) const override;                                               \
    void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,                         \
                   Entity entity) const override;                                                                \
    void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,                        \
                     Entity entity) const override;                                                              \
  }

// Per word, overlap 0.4, every other line in reverse word order.
QOR_TEXT_ANIMATION_BLOCK(Merge);
// Per character, all together (overlap 1).
QOR_TEXT_ANIMATION_BLOCK(Spread);
// Per character or word, one after another (overlap 0).
QOR_TEXT_ANIMATION_BLOCK(Typewriter);

#undef QOR_TEXT_ANIMATION_BLOCK

}  // namespace qor::designblocks
