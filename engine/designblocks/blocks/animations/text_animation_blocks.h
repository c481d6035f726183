// The animations made for text: merge text (words slide in from alternating
// sides and fade), spread text (characters move apart from or towards the
// block's centre) and typewriter text (characters or words appear one after
// another). On a text block the text renderer evaluates them per line, word
// or character, with the unit's box as the target; elsewhere they animate
// the whole block.
#pragma once

#include "engine/designblocks/blocks/animations/animation_block.h"
#include "engine/model/animation/animation_components.h"

namespace qor::designblocks {

inline constexpr const char* kMergeTextAnimationBlockKey = "//velmar.qor/animation/merge_text";
inline constexpr const char* kSpreadTextAnimationBlockKey = "//velmar.qor/animation/spread_text";
inline constexpr const char* kTypewriterTextAnimationBlockKey = "//velmar.qor/animation/typewriter_text";

// Per word, overlap 0.4, every other line in reverse word order.
class MergeTextAnimationBlock final : public AnimationBlock<MergeTextAnimationBlock, MergeTextAnimation> {};
// Per character, all together (overlap 1).
class SpreadTextAnimationBlock final : public AnimationBlock<SpreadTextAnimationBlock, SpreadTextAnimation> {};
// Per character or word, one after another (overlap 0). A document read
// starts from the default props.
class TypewriterTextAnimationBlock final
    : public AnimationBlock<TypewriterTextAnimationBlock, TypewriterTextAnimation> {
 public:
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

}  // namespace qor::designblocks
