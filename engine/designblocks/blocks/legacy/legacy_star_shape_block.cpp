#include "engine/designblocks/blocks/legacy/legacy_blocks.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"

namespace qor::designblocks {

LegacyStarShapeBlock::LegacyStarShapeBlock() { typeName = core::demangledTypeName(typeid(LegacyStarShapeBlock)); }

LegacyShapeFormat LegacyStarShapeBlock::format() const {
  LegacyShapeFormat f;
  f.exportableMax = 4;
  f.alwaysOnTopMax = 4;
  f.strokeObjectMin = 7;
  f.outlineKeysMax = 6;
  f.outlineEnabledMin = 5;
  f.outlineEnabledMax = 6;
  f.strokeEnabledDefaultMax = 4;
  f.noFillMin = 9;
  f.fillObjectVersion = 8;
  f.colorMax = 7;
  f.colorEnabledMin = 5;
  f.colorEnabledMax = 7;
  f.readsInnerDiameter = true;
  f.countKey = "points";
  return f;
}

void LegacyStarShapeBlock::addTag(ecs::Registry& registry, Entity entity) const {
  if (!registry.allOf<LegacyStarShapeBlockTag>(entity)) registry.emplace<LegacyStarShapeBlockTag>(entity);
}

void LegacyStarShapeBlock::copyProps(Entity source, Entity target, SceneEntitiesService& entities) const {
  auto& registry = entities.registry;
  const auto* props = registry.tryGet<StarShape>(source);
  if (props == nullptr) return;
  StarShape copy = *props;
  registry.emplaceOrReplace<StarShape>(target, std::move(copy));
}

void LegacyStarShapeBlock::emplaceProps(SceneEntitiesService& entities, Entity entity) const {
  entities.registry.emplaceOrReplace<StarShape>(entity);
}

reflection::MetaType LegacyStarShapeBlock::getPropsMetaType() const { return reflection::MetaType::fromType<StarShape>(); }

}  // namespace qor::designblocks
