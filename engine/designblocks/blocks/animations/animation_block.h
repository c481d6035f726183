// The class template of the animation block types. An animation type is a
// class of its own name, `class XAnimationBlock final : public
// AnimationBlock<XAnimationBlock, XAnimation> {};`, and a setup record in its
// source: the components of a new block of the type, the document form of
// its props (a write and a read) and how it animates (an evaluation of one
// target, a whole application, the text split it asks for). The template
// turns the record into the type's operations; what a record leaves empty
// keeps the interface's default.
#pragma once

#include <optional>

#include "engine/designblocks/blocks/animations/animation_block_components.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

template <typename TProps>
struct AnimationSetup {
  using Evaluate = void (*)(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                            animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 size,
                            AnimationTarget target);
  using Apply = void (*)(Entity animation, Entity target, SceneEntitiesService& entities,
                         const AnimationEvaluation& evaluation);
  using TextSplit = bool (*)(Entity entity, SceneEntitiesService& entities,
                             animation::TextAnimationOverride& description);

  renderblocks::AnimationDefaults components;
  // The easing a new block starts with, set after the components.
  std::optional<animation::AnimationEasing> easing;
  // The props' document form. A read works on a copy of the props, which
  // replaces them only when the whole read succeeded.
  void (*write)(cereal::JSONOutputArchive& archive, const TProps& props) = nullptr;
  void (*read)(cereal::JSONInputArchive& archive, TProps& props) = nullptr;
  Evaluate evaluate = nullptr;
  Apply apply = nullptr;
  TextSplit textSplit = nullptr;
};

// The setup record of the animation type TBlock: specialised in the type's
// source, beside the functions it names and the explicit instantiation of
// AnimationBlock for the type.
template <typename TBlock>
extern const AnimationSetup<typename TBlock::Props> kAnimationSetup;

// The members are defined in animation_block_members.h, which only the
// sources of the animation types include.
template <typename TBlock, typename TProps>
class AnimationBlock : public DesignBlock<TBlock, TProps> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  bool getTextAnimationProps(Entity entity, SceneEntitiesService& entities,
                             animation::TextAnimationOverride& description) const override;
  void applyAnimation(Entity animation, Entity target, SceneEntitiesService& entities,
                      const AnimationEvaluation& evaluation) const override;
  void evaluateAnimation(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                         animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 size,
                         AnimationTarget target) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
};

}  // namespace qor::designblocks
