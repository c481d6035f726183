// The five legacy shape types: the members they share through
// LegacyShapeBlock, and the document format of each.
#include <typeinfo>
#include <utility>

#include "engine/core/service.h"
#include "engine/designblocks/blocks/legacy/legacy_blocks.h"
#include "engine/model/designblocks/rect_shape_props.h"
#include "engine/model/designblocks/shape_props.h"

namespace qor::designblocks {

template <typename TBlock, typename TProps, typename TTag, LegacyPropsPolicy kPolicy>
LegacyShapeBlock<TBlock, TProps, TTag, kPolicy>::LegacyShapeBlock() {
  typeName = core::demangledTypeName(typeid(TBlock));
}

template <typename TBlock, typename TProps, typename TTag, LegacyPropsPolicy kPolicy>
void LegacyShapeBlock<TBlock, TProps, TTag, kPolicy>::copyProps(Entity source, Entity target,
                                                                SceneEntitiesService& entities) const {
  auto& registry = entities.registry;
  if constexpr (kPolicy == LegacyPropsPolicy::DefaultWhenMissing) {
    if (registry.allOf<TProps>(source) && !registry.allOf<TProps>(target)) registry.emplace<TProps>(target);
  } else {
    const auto* props = registry.tryGet<TProps>(source);
    if (props == nullptr) return;
    TProps copy = *props;
    registry.emplaceOrReplace<TProps>(target, std::move(copy));
  }
}

template <typename TBlock, typename TProps, typename TTag, LegacyPropsPolicy kPolicy>
void LegacyShapeBlock<TBlock, TProps, TTag, kPolicy>::emplaceProps(SceneEntitiesService& entities,
                                                                   Entity entity) const {
  if constexpr (kPolicy == LegacyPropsPolicy::DefaultWhenMissing) {
    entities.registry.getOrEmplace<TProps>(entity);
  } else {
    entities.registry.emplaceOrReplace<TProps>(entity);
  }
}

template <typename TBlock, typename TProps, typename TTag, LegacyPropsPolicy kPolicy>
reflection::MetaType LegacyShapeBlock<TBlock, TProps, TTag, kPolicy>::getPropsMetaType() const {
  return reflection::MetaType::fromType<TProps>();
}

template <typename TBlock, typename TProps, typename TTag, LegacyPropsPolicy kPolicy>
void LegacyShapeBlock<TBlock, TProps, TTag, kPolicy>::addTag(ecs::Registry& registry, Entity entity) const {
  registry.getOrEmplace<TTag>(entity);
}

template class LegacyShapeBlock<LegacyRectShapeBlock, RectShape, LegacyRectShapeBlockTag,
                                LegacyPropsPolicy::CopyValues>;
template class LegacyShapeBlock<LegacyEllipseShapeBlock, EllipseShape, LegacyEllipseShapeBlockTag,
                                LegacyPropsPolicy::DefaultWhenMissing>;
template class LegacyShapeBlock<LegacyLineShapeBlock, LineShape, LegacyLineShapeBlockTag,
                                LegacyPropsPolicy::DefaultWhenMissing>;
template class LegacyShapeBlock<LegacyStarShapeBlock, StarShape, LegacyStarShapeBlockTag,
                                LegacyPropsPolicy::CopyValues>;
template class LegacyShapeBlock<LegacyPolygonShapeBlock, PolygonShape, LegacyPolygonShapeBlockTag,
                                LegacyPropsPolicy::CopyValues>;

LegacyShapeFormat LegacyRectShapeBlock::format() const {
  // The defaults of the format are those of the rectangle.
  return LegacyShapeFormat{};
}

LegacyShapeFormat LegacyEllipseShapeBlock::format() const {
  // The defaults of the format are those of the rectangle.
  return LegacyShapeFormat{};
}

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

}  // namespace qor::designblocks
