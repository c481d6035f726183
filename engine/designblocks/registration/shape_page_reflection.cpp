#include "engine/designblocks/registration/designblocks_reflection.h"

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/base/movement_constraint.h"
#include "engine/designblocks/registration/member_limits.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/metrics_props.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/rect_shape_props.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/reflection/component_registration.h"
#include "engine/reflection/meta_registration.h"

namespace qor::designblocks {

using member_limits::boolDefault;
using member_limits::openLength;
using reflection::limits;
using reflection::MetaComponent;
using reflection::MetaEnum;
using reflection::MetaRecord;

void registerShapeAndPageReflection() {
  const Stack stack{};
  MetaComponent<Stack>("qor/designblocks/Stack")
      .base<BaseDesignBlockProps>()
      .member<&Stack::axis>("axis")
      .member<&Stack::spacing>("spacing", openLength(stack.spacing))
      .member<&Stack::spacingInScreenspace>("spacingInScreenspace", boolDefault(stack.spacingInScreenspace));

  MetaComponent<Metrics>("qor/designblocks/Metrics").base<BaseDesignBlockProps>();

  MetaComponent<EllipseShape>("qor/designblocks/EllipseShape").base<BaseDesignBlockProps>();
  MetaComponent<LineShape>("qor/designblocks/LineShape").base<BaseDesignBlockProps>();

  MetaEnum<PageGuidesSource>("qor/designblocks/PageGuidesSource")
      .value<PageGuidesSource::Document>("Document")
      .value<PageGuidesSource::Custom>("Custom");

  // A value type of the page, not a component: no per-component functions.
  const PageGuides guides{};
  MetaRecord<PageGuides> guidesRecord("qor/designblocks/PageGuides");
  guidesRecord.factory().ctor<>();
  guidesRecord.member<&PageGuides::source>("source")
      .member<&PageGuides::gridEnabled>("gridEnabled", boolDefault(guides.gridEnabled))
      .member<&PageGuides::gridColor>("gridColor")
      .member<&PageGuides::gridSpacingX>("gridSpacingX")
      .member<&PageGuides::gridSpacingY>("gridSpacingY")
      .member<&PageGuides::gridSnapEnabled>("gridSnapEnabled", boolDefault(guides.gridSnapEnabled));

  const Page page{};
  MetaComponent<Page>("qor/designblocks/Page")
      .base<BaseDesignBlockProps>()
      .member<&Page::margin>("margin")
      .member<&Page::marginEnabled>("marginEnabled", boolDefault(page.marginEnabled))
      .member<&Page::marginScale>("marginScale", limits<float>({{"default", page.marginScale}}))
      .member<&Page::titleTemplate>("titleTemplate")
      .member<&Page::guides>("guides");

  const PolygonShape polygon{};
  MetaComponent<PolygonShape>("qor/designblocks/PolygonShape")
      .base<BaseDesignBlockProps>()
      .member<&PolygonShape::sides>(
          "sides", limits<std::int32_t>({{"min", 3}, {"max", 12}, {"step", 1}, {"default", polygon.sides}}),
          ecs::metaRangeBetween(kMinShapeVertexCount, kMaxShapeVertexCount))
      .member<&PolygonShape::cornerRadius>("cornerRadius", openLength(polygon.cornerRadius));

  // Bottom-left first: the members do not follow the field order.
  const RectShape rect{};
  MetaComponent<RectShape>("qor/designblocks/RectShape")
      .base<BaseDesignBlockProps>()
      .member<&RectShape::cornerRadiusBL>("cornerRadiusBL", openLength(rect.cornerRadiusBL))
      .member<&RectShape::cornerRadiusBR>("cornerRadiusBR", openLength(rect.cornerRadiusBR))
      .member<&RectShape::cornerRadiusTL>("cornerRadiusTL", openLength(rect.cornerRadiusTL))
      .member<&RectShape::cornerRadiusTR>("cornerRadiusTR", openLength(rect.cornerRadiusTR));

  const StarShape star{};
  MetaComponent<StarShape>("qor/designblocks/StarShape")
      .base<BaseDesignBlockProps>()
      .member<&StarShape::innerDiameter>(
          "innerDiameter",
          limits<float>({{"min", 0.0f}, {"max", 100.0f}, {"step", 1.0f}, {"default", star.innerDiameter}}))
      .member<&StarShape::points>(
          "points", limits<std::int32_t>({{"min", 3}, {"max", 12}, {"step", 1}, {"default", star.points}}),
          ecs::metaRangeBetween(kMinShapeVertexCount, kMaxShapeVertexCount))
      .member<&StarShape::cornerRadius>("cornerRadius", openLength(star.cornerRadius));
}

}  // namespace qor::designblocks
