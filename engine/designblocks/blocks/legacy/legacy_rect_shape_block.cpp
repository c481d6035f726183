#include "engine/designblocks/blocks/legacy/legacy_blocks.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"

namespace qor::designblocks {

LegacyRectShapeBlock::LegacyRectShapeBlock() { typeName = core::demangledTypeName(typeid(LegacyRectShapeBlock)); }

LegacyShapeFormat LegacyRectShapeBlock::format() const {
  LegacyShapeFormat f;
  // The defaults of the format are those of the rectangle.
  return f;
}

void LegacyRectShapeBlock::addTag(ecs::Registry& registry, Entity entity) const {
  if (!registry.allOf<LegacyRectShapeBlockTag>(entity)) registry.emplace<LegacyRectShapeBlockTag>(entity);
}

void LegacyRectShapeBlock::copyProps(Entity source, Entity target, SceneEntitiesService& entities) const {
  auto& registry = entities.registry;
  const auto* props = registry.tryGet<RectShape>(source);
  if (props == nullptr) return;
  RectShape copy = *props;
  registry.emplaceOrReplace<RectShape>(target, std::move(copy));
}

void LegacyRectShapeBlock::emplaceProps(SceneEntitiesService& entities, Entity entity) const {
  entities.registry.emplaceOrReplace<RectShape>(entity);
}

reflection::MetaType LegacyRectShapeBlock::getPropsMetaType() const { return reflection::MetaType::fromType<RectShape>(); }

}  // namespace qor::designblocks
