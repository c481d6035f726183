// The class template of the shape block types (render blocks that write the
// outline of their owner): a shape type is a class of its own name deriving
// from ShapeBlock<XShapeBlock, XShape> with its key kTypeKey
// ("//velmar.qor/shape/<name>", which its registration line names) in
// <name>_shape_block.h, and its source <name>_shape_block.cpp holds a setup record
// with the components a new shape of the type gets beside the shared ones,
// the document form of its props (a write and a read), what the engine asks
// of its outline and, for props outside the design-block reflection groups,
// their reflection. The members are
// defined in shape_block_members.h, which only the sources of the shape
// types include.
#pragma once

#include "engine/designblocks/base/design_block.h"
#include "engine/utils/archive_fwd.h"

namespace qor::designblocks {

template <typename TProps>
struct ShapeSetup {
  // Adds what a new shape of the type has beside RenderBlockTag,
  // ShapeBlockTag and RenderBlockConnections; null for nothing.
  void (*addComponents)(ecs::Registry& registry, Entity entity) = nullptr;
  // The props' document form; a read works on a copy of the props (the
  // default ones when the block has none), which then replaces them.
  void (*write)(cereal::JSONOutputArchive& archive, const TProps& props) = nullptr;
  void (*read)(cereal::JSONInputArchive& archive, TProps& props) = nullptr;
  // The outline a cut-out takes from the props for a frame of `size`; null
  // for none (the cut-out then traces what the block draws).
  std::optional<gfx::Path> (*cutoutOutline)(const TProps& props, glm::vec2 size) = nullptr;
  // The outline is stored path data rather than drawn from a few values of
  // the props.
  bool outlineFromPathData = false;
  // A scale of the shape (a resize of its owner) scales the props'
  // cornerRadius by the same factor.
  bool scaleCornerRadius = false;
  // Registers the reflection of the props (property keys, limits, defaults)
  // for a type that keeps it in its source; null where the design-block
  // reflection groups hold it.
  void (*reflectProps)() = nullptr;
};

template <typename TBlock, typename TProps>
class ShapeBlock : public DesignBlock<TBlock, TProps> {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void applyUniformScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity entity,
                         float factor) const override;
  void applyScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity entity,
                  float factor) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
  bool outlineFromPathData() const override;
  void registerPropsReflection() const override;
  std::optional<gfx::Path> cutoutOutline(core::ServiceRegistry& services, Entity entity,
                                         glm::vec2 size) const override;
};

// The setup record of the shape type TBlock, specialised in the type's
// source before the explicit instantiation of ShapeBlock for the type.
template <typename TBlock>
extern const ShapeSetup<typename TBlock::Props> kShapeSetup;

}  // namespace qor::designblocks
