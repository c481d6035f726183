/*
 * Publishes the stack, metrics, page guides, page and shape props to reflection in one fixed
 * sequence. Components are described inline here, while the ellipse, line, polygon, rectangle and
 * star shapes are delegated to functions that live with their blocks. The page's parts build on
 * one another: the guide source enumeration comes first, then the guides record that has a member
 * of that type, then the page that holds the guides. Defaults are read from default-initialized
 * locals, so they follow the structs' initializers.
 */
#include "engine/designblocks/registration/designblocks_reflection.h"

#include "engine/assets/asset_registry.h"
#include "engine/designblocks/base/movement_constraint.h"
#include "engine/designblocks/blocks/shapes/ellipse_shape_block.h"
#include "engine/designblocks/blocks/shapes/line_shape_block.h"
#include "engine/designblocks/blocks/shapes/polygon_shape_block.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"
#include "engine/designblocks/blocks/shapes/star_shape_block.h"
#include "engine/designblocks/base/member_limits.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/metrics_props.h"
#include "engine/model/designblocks/page_props.h"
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
  // Supplies the starting spacing and screen-space flag for the metadata below; the axis is
  // registered without any.
  const Stack stack{};
  MetaComponent<Stack>("qor/designblocks/Stack")
      .base<BaseDesignBlockProps>()
      .member<&Stack::axis>("axis")
      .member<&Stack::spacing>("spacing", openLength(stack.spacing))
      .member<&Stack::spacingInScreenspace>("spacingInScreenspace", boolDefault(stack.spacingInScreenspace));

  // Linked to the base with no members, so reflection knows the type by name but lists no fields
  // of its own for it.
  MetaComponent<Metrics>("qor/designblocks/Metrics").base<BaseDesignBlockProps>();

  reflectEllipseShape();
  reflectLineShape();

  // Each enumerator is tied to a string of the same spelling. A new enumerator needs its own line
  // here to be known to reflection by name.
  MetaEnum<PageGuidesSource>("qor/designblocks/PageGuidesSource")
      .value<PageGuidesSource::Document>("Document")
      .value<PageGuidesSource::Custom>("Custom");

  // A value type of the page, not a component: no per-component functions.
  const PageGuides guides{};
  // Kept in a named variable because two separate steps use it: the default constructor is
  // registered through factory() first, then the members are added to the same record.
  MetaRecord<PageGuides> guidesRecord("qor/designblocks/PageGuides");
  guidesRecord.factory().ctor<>();
  guidesRecord.member<&PageGuides::source>("source")
      .member<&PageGuides::gridEnabled>("gridEnabled", boolDefault(guides.gridEnabled))
      .member<&PageGuides::gridColor>("gridColor")
      .member<&PageGuides::gridSpacingX>("gridSpacingX")
      .member<&PageGuides::gridSpacingY>("gridSpacingY")
      .member<&PageGuides::gridSnapEnabled>("gridSnapEnabled", boolDefault(guides.gridSnapEnabled));

  const Page page{};
  // The margin scale publishes a default but no minimum, maximum or step. The guides member is a
  // whole PageGuides value, whose own fields are described by the record above.
  MetaComponent<Page>("qor/designblocks/Page")
      .base<BaseDesignBlockProps>()
      .member<&Page::margin>("margin")
      .member<&Page::marginEnabled>("marginEnabled", boolDefault(page.marginEnabled))
      .member<&Page::marginScale>("marginScale", limits<float>({{"default", page.marginScale}}))
      .member<&Page::titleTemplate>("titleTemplate")
      .member<&Page::guides>("guides");

  // The shapes' props, each from its block, in this order after the page.
  reflectPolygonShape();
  reflectRectShape();
  reflectStarShape();
}

}  // namespace qor::designblocks
