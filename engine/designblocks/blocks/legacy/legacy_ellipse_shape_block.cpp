/*
 * Supplies the old ellipse shape's type name, tag and EllipseShape props to the shape code. Tag
 * and props are added only where they are absent, so calling these methods again changes nothing.
 */
#include "engine/designblocks/blocks/legacy/legacy_blocks.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"

namespace qor::designblocks {

LegacyEllipseShapeBlock::LegacyEllipseShapeBlock() { typeName = core::demangledTypeName(typeid(LegacyEllipseShapeBlock)); }

LegacyShapeFormat LegacyEllipseShapeBlock::format() const {
  LegacyShapeFormat f;
  // The defaults of the format are those of the rectangle.
  return f;
}

void LegacyEllipseShapeBlock::addTag(ecs::Registry& registry, Entity entity) const {
  if (!registry.allOf<LegacyEllipseShapeBlockTag>(entity)) registry.emplace<LegacyEllipseShapeBlockTag>(entity);
}

// Carries over the presence of the props, not any values: the target gets a default EllipseShape,
// and only if the source has one and the target has none.
void LegacyEllipseShapeBlock::copyProps(Entity source, Entity target, SceneEntitiesService& entities) const {
  auto& registry = entities.registry;
  if (registry.allOf<EllipseShape>(source) && !registry.allOf<EllipseShape>(target)) registry.emplace<EllipseShape>(target);
}

void LegacyEllipseShapeBlock::emplaceProps(SceneEntitiesService& entities, Entity entity) const {
  if (!entities.registry.allOf<EllipseShape>(entity)) entities.registry.emplace<EllipseShape>(entity);
}

reflection::MetaType LegacyEllipseShapeBlock::getPropsMetaType() const { return reflection::MetaType::fromType<EllipseShape>(); }

}  // namespace qor::designblocks
