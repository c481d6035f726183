// The five legacy shape types: the members they share through
// LegacyShapeBlock, and the document format of each.
#include <typeinfo>
#include <utility>

#include "engine/core/service.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/shapes/ellipse_shape_block.h"
#include "engine/designblocks/blocks/shapes/legacy_shape_blocks.h"
#include "engine/designblocks/blocks/shapes/polygon_shape_block.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"
#include "engine/designblocks/blocks/shapes/shape_cutout_outlines.h"
#include "engine/designblocks/blocks/shapes/star_shape_block.h"
#include "engine/model/designblocks/line_shape_props.h"
#include "engine/model/designblocks/shape_props.h"

namespace qor::designblocks {

// The name is a static local, so it is worked out once for each block type and shared by all
// instances of that type.
template <typename TBlock, typename TProps, typename TTag, LegacyPropsPolicy kPolicy>
LegacyShapeBlock<TBlock, TProps, TTag, kPolicy>::LegacyShapeBlock() {
  static const std::string kName = core::demangledTypeName(typeid(TBlock));
  typeName = kName;
}

template <typename TBlock, typename TProps, typename TTag, LegacyPropsPolicy kPolicy>
void LegacyShapeBlock<TBlock, TProps, TTag, kPolicy>::copyProps(Entity source, Entity target,
                                                                SceneEntitiesService& entities) const {
  auto& registry = entities.registry;
  if constexpr (kPolicy == LegacyPropsPolicy::DefaultWhenMissing) {
    // Adds a default component rather than the source's values, and leaves a component that the
    // target already has untouched.
    if (registry.allOf<TProps>(source) && !registry.allOf<TProps>(target)) registry.emplace<TProps>(target);
  } else {
    const auto* props = std::as_const(registry).tryGet<TProps>(source);
    // A source without props leaves the target's props as they are instead of resetting them.
    if (props == nullptr) return;
    // Source and target components have the same type, so a copy is taken before the insertion,
    // which might otherwise invalidate the pointer.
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
std::optional<gfx::Path> LegacyShapeBlock<TBlock, TProps, TTag, kPolicy>::cutoutOutline(
    core::ServiceRegistry& services, Entity entity, glm::vec2 size) const {
  // The outline is computed from the props on the legacy block itself and the size passed in, so
  // it does not need a converted shape block.
  return withProps<TProps>(services.get<SceneEntitiesService>().registry, entity,
                           [&](const TProps& props) { return cutoutOutlineOf(props, size); });
}

template <typename TBlock, typename TProps, typename TTag, LegacyPropsPolicy kPolicy>
void LegacyShapeBlock<TBlock, TProps, TTag, kPolicy>::addTag(ecs::Registry& registry, Entity entity) const {
  // Adding the tag again has no effect, so addComponents may run more than once on a block.
  registry.getOrEmplace<TTag>(entity);
}

// Hands the type's constant record to the base class, whose deserialize is not a template and can
// reach the format only through this virtual call.
template <typename TBlock, typename TProps, typename TTag, LegacyPropsPolicy kPolicy>
LegacyShapeFormat LegacyShapeBlock<TBlock, TProps, TTag, kPolicy>::format() const {
  return kLegacyShapeFormat<TBlock>;
}

// The defaults of the format are those of the rectangle.
template <> constexpr LegacyShapeFormat kLegacyShapeFormat<LegacyRectShapeBlock>{};
// No field is overridden, so ellipse documents are read by the same version limits as rectangle
// documents.
template <> constexpr LegacyShapeFormat kLegacyShapeFormat<LegacyEllipseShapeBlock>{};
// Without a stroke, the outline and stroke limits are not consulted. Versions up to 5 read
// "color", version 5 also reads "colorEnabled", version 6 reads the "fill" object, and from
// version 7 on no fill key is read.
template <> constexpr LegacyShapeFormat kLegacyShapeFormat<LegacyLineShapeBlock>{
    .hasStroke = false, .noFillMin = 7, .fillObjectVersion = 6, .colorMax = 5, .colorEnabledMin = 5,
    .colorEnabledMax = 5};
// The stroke changes form one version before the fill: version 6 has outline keys and "color",
// version 7 has the "stroke" object but still "color" and "colorEnabled", version 8 has both
// objects, and version 9 has no fill.
template <> constexpr LegacyShapeFormat kLegacyShapeFormat<LegacyStarShapeBlock>{
    .exportableMax = 4, .alwaysOnTopMax = 4, .strokeObjectMin = 7, .outlineKeysMax = 6, .outlineEnabledMin = 5,
    .outlineEnabledMax = 6, .strokeEnabledDefaultMax = 4, .noFillMin = 9, .fillObjectVersion = 8, .colorMax = 7,
    .colorEnabledMin = 5, .colorEnabledMax = 7, .readsInnerDiameter = true, .countKey = "points"};
// The two enabled flags arrive in different versions. Version 5 has neither, so stroke and fill
// are both switched on; version 6 reads "outlineEnabled" only; version 7 reads both. Version 8 has
// the "stroke" object with "color", and version 9 has the "stroke" and "fill" objects.
template <> constexpr LegacyShapeFormat kLegacyShapeFormat<LegacyPolygonShapeBlock>{
    .exportableMax = 4, .alwaysOnTopMax = 4, .strokeObjectMin = 8, .outlineKeysMax = 7, .outlineEnabledMin = 6,
    .outlineEnabledMax = 7, .strokeEnabledDefaultMax = 5, .noFillMin = 10, .fillObjectVersion = 9, .colorMax = 8,
    .colorEnabledMin = 7, .colorEnabledMax = 8, .countKey = "sides"};

// These instantiations supply the members that the header declares extern, with the same
// arguments. They stand below the format records because format() uses those, and a specialisation
// must be declared before such a use. A further legacy type needs both a record and an
// instantiation here.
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

}  // namespace qor::designblocks
