#include "engine/designblocks/blocks/legacy/legacy_blocks.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"

namespace qor::designblocks {

LegacyPolygonShapeBlock::LegacyPolygonShapeBlock() { typeName = core::demangledTypeName(typeid(LegacyPolygonShapeBlock)); }

LegacyShapeFormat LegacyPolygonShapeBlock::format() const {
  LegacyShapeFormat f;
  f.exportableMax = 4;
  f.alwaysOnTopMax = 4;
  f.strokeObjectMin = 8;
  f.outlineKeysMax = 7;
  f.outlineEnabledMin = 6;
  f.outlineEnabledMax = 7;
  f.strokeEnabledDefaultMax = 5;
  f.noFillMin = 10;
  f.fillObjectVersion = 9;
  f.colorMax = 8;
  f.colorEnabledMin = 7;
  f.colorEnabledMax = 8;
  f.countKey = "sides";
  return f;
}

void LegacyPolygonShapeBlock::addTag(ecs::Registry& registry, Entity entity) const {
  if (!registry.allOf<LegacyPolygonShapeBlockTag>(entity)) registry.emplace<LegacyPolygonShapeBlockTag>(entity);
}

void LegacyPolygonShapeBlock::copyProps(Entity source, Entity target, SceneEntitiesService& entities) const {
  auto& registry = entities.registry;
  const auto* props = registry.tryGet<PolygonShape>(source);
  if (props == nullptr) return;
  PolygonShape copy = *props;
  registry.emplaceOrReplace<PolygonShape>(target, std::move(copy));
}

void LegacyPolygonShapeBlock::emplaceProps(SceneEntitiesService& entities, Entity entity) const {
  entities.registry.emplaceOrReplace<PolygonShape>(entity);
}

reflection::MetaType LegacyPolygonShapeBlock::getPropsMetaType() const { return reflection::MetaType::fromType<PolygonShape>(); }

}  // namespace qor::designblocks
