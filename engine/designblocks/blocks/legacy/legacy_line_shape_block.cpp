#include "engine/designblocks/blocks/legacy/legacy_blocks.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"

namespace qor::designblocks {

LegacyLineShapeBlock::LegacyLineShapeBlock() { typeName = core::demangledTypeName(typeid(LegacyLineShapeBlock)); }

LegacyShapeFormat LegacyLineShapeBlock::format() const {
  LegacyShapeFormat f;
  f.hasStroke = false;
  f.noFillMin = 7;
  f.fillObjectVersion = 6;
  f.colorMax = 5;
  f.colorEnabledMin = 5;
  f.colorEnabledMax = 5;
  return f;
}

void LegacyLineShapeBlock::addTag(ecs::Registry& registry, Entity entity) const {
  if (!registry.allOf<LegacyLineShapeBlockTag>(entity)) registry.emplace<LegacyLineShapeBlockTag>(entity);
}

void LegacyLineShapeBlock::copyProps(Entity source, Entity target, SceneEntitiesService& entities) const {
  auto& registry = entities.registry;
  if (registry.allOf<LineShape>(source) && !registry.allOf<LineShape>(target)) registry.emplace<LineShape>(target);
}

void LegacyLineShapeBlock::emplaceProps(SceneEntitiesService& entities, Entity entity) const {
  if (!entities.registry.allOf<LineShape>(entity)) entities.registry.emplace<LineShape>(entity);
}

reflection::MetaType LegacyLineShapeBlock::getPropsMetaType() const { return reflection::MetaType::fromType<LineShape>(); }

}  // namespace qor::designblocks
