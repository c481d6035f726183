#include "engine/designblocks/designblocks_reflection.h"

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/block_state_service.h"
#include "engine/designblocks/cutout_paths.h"
#include "engine/designblocks/design_blocks_system.h"
#include "engine/designblocks/group_block.h"
#include "engine/designblocks/movement_constraint.h"
#include "engine/designblocks/page_block.h"
#include "engine/designblocks/post_layout_system.h"
#include "engine/designblocks/property_sync_system.h"
#include "engine/designblocks/rect_shape_block.h"
#include "engine/designblocks/scene.h"
#include "engine/designblocks/shape_props.h"
#include "engine/designblocks/solid_border.h"
#include "engine/designblocks/solid_color_block.h"
#include "engine/designblocks/solid_color_fill.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/more_block_props.h"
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

using reflection::limits;
using reflection::MetaComponent;
using reflection::MetaEnum;
using reflection::MetaRecord;

namespace {

// Each bool member publishes its initial value as its only limit.
reflection::ExtraAttributes boolDefault(bool value) { return limits<bool>({{"default", value}}); }

// A length with a lower bound of 0, a step of 1 and no upper bound.
reflection::ExtraAttributes openLength(float initial) {
  return limits<float>({{"min", 0.0f}, {"step", 1.0f}, {"default", initial}});
}

}  // namespace

void registerCommonBlockReflection() {
  const CommonDesignBlockProps common{};
  MetaComponent<CommonDesignBlockProps>("qor/designblocks/CommonDesignBlockProps")
      .member<&CommonDesignBlockProps::name>("name")
      .member<&CommonDesignBlockProps::exportable>("exportable", boolDefault(common.exportable))
      .member<&CommonDesignBlockProps::alwaysOnTop>("alwaysOnTop", boolDefault(common.alwaysOnTop));

  const OverprintProps overprint{};
  MetaComponent<OverprintProps>("qor/designblocks/OverprintProps")
      .member<&OverprintProps::fill>("fillOverprint", boolDefault(overprint.fill))
      .member<&OverprintProps::stroke>("strokeOverprint", boolDefault(overprint.stroke));

  MetaComponent<DesignBlockFrame>("qor/designblocks/DesignBlockFrame")
      .member<&DesignBlockFrame::origin>("origin")
      .member<&DesignBlockFrame::dimensions>("dimensions");

  // Scope flags are reached through the scope operations, not by member.
  MetaComponent<DesignBlockScopes>{"qor/designblocks/DesignBlockScopes"};

  MetaComponent<BaseAlphaAffectingProps>("qor/designblocks/BaseAlphaAffectingProps").base<BaseDesignBlockProps>();

  const SolidColorFillProps fill{};
  MetaComponent<SolidColorFillProps>("qor/designblocks/SolidColorFillProps")
      .base<BaseDesignBlockProps>()
      .member<&SolidColorFillProps::color>("color")
      .member<&SolidColorFillProps::antialiased>("antialiased", boolDefault(fill.antialiased));

  const SolidBorderProps border{};
  MetaComponent<SolidBorderProps>("qor/designblocks/SolidBorderProps")
      .base<BaseDesignBlockProps>()
      .member<&SolidBorderProps::color>("color")
      .member<&SolidBorderProps::width>("thickness", openLength(border.width))
      .member<&SolidBorderProps::screenSpace>("isScreenSpace", boolDefault(border.screenSpace));

  MetaComponent<OutOfPageTag>{"qor/designblocks/OutOfPageTag"};

  // No "default" is published for the constraint, though it starts at -1.
  MetaComponent<editor::BlockMovementConstraint>("qor/editor/BlockMovementConstraint")
      .member<&editor::BlockMovementConstraint::value>("value");
  MetaComponent<editor::MovementConstraintsByType>{"qor/editor/MovementConstraintsByType"};
}

void registerShapeAndPageReflection() {
  const Stack stack{};
  MetaComponent<Stack>("qor/designblocks/Stack")
      .base<BaseDesignBlockProps>()
      .member<&Stack::axis>("axis")
      .member<&Stack::spacing>("spacing", openLength(stack.spacing))
      .member<&Stack::spacingInScreenspace>("spacingInScreenspace", boolDefault(stack.spacingInScreenspace));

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
          "sides", limits<std::int32_t>({{"min", 3}, {"max", 12}, {"step", 1}, {"default", polygon.sides}}))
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
          "points", limits<std::int32_t>({{"min", 3}, {"max", 12}, {"step", 1}, {"default", star.points}}))
      .member<&StarShape::cornerRadius>("cornerRadius", openLength(star.cornerRadius));
}

void registerTrackPathAndGroupReflection() {
  MetaComponent<Track>("qor/designblocks/Track")
      .base<BaseDesignBlockProps>()
      .member<&Track::automaticallyManageBlockOffsets>("automaticallyManageBlockOffsets");

  MetaEnum<FillRule>("qor/designblocks/FillRule")
      .value<FillRule::EvenOdd>("EvenOdd")
      .value<FillRule::NonZero>("NonZero");

  // useLegacyRounding stays out of reflection: only the block's documents
  // carry it.
  const VectorPath vectorPath{};
  MetaComponent<VectorPath>("qor/designblocks/VectorPath")
      .base<BaseDesignBlockProps>()
      .member<&VectorPath::path>("path")
      .member<&VectorPath::width>("width", openLength(vectorPath.width))
      .member<&VectorPath::height>("height", openLength(vectorPath.height))
      .member<&VectorPath::cornerRadius>("cornerRadius", openLength(vectorPath.cornerRadius))
      .member<&VectorPath::fillRule>("fillRule");

  // Smoothing comes before the type, unlike the fields.
  const Cutout cutout{};
  MetaComponent<Cutout>("qor/designblocks/Cutout")
      .base<BaseDesignBlockProps>()
      .member<&Cutout::path>("path")
      .member<&Cutout::offset>("offset", limits<float>({{"min", 0.0f}, {"step", 0.01f}, {"default", cutout.offset}}))
      .member<&Cutout::smoothing>(
          "smoothing", limits<float>({{"min", 0.0f}, {"max", 100.0f}, {"step", 1.0f}, {"default", cutout.smoothing}}))
      .member<&Cutout::type>("type");

  // Group and the selection tag register no base.
  MetaComponent<Group>{"qor/designblocks/Group"};

  // The language stays out of reflection: only the block's documents carry it.
  MetaComponent<Audio>("qor/designblocks/Audio").base<BaseDesignBlockProps>().member<&Audio::fileURI>("fileURI");

  MetaComponent<DisableSelectionTag>{"qor/designblocks/DisableSelectionTag"};
}

}  // namespace qor::designblocks
