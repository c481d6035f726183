/*
 * Refits a block's crop after layout and answers size questions from laid-out frames. Control for
 * the refit enters at defaultPostLayout, which passes to applyContentFillMode; that gathers mode,
 * fill, frame and content size from the registry, lets layout::contentFillCrop do the arithmetic
 * and stores the result. The remaining functions are queries, except that markAutoExtentForLayout
 * may also tag a text block for the next layout pass. Both the refit and the queries depend on
 * DesignBlockFrame, so they have nothing to work with before a block has been laid out.
 */
#include "engine/designblocks/actions/content_fill.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/crop_fill.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/types/enums.h"
#include "engine/types/value_types.h"

namespace qor::designblocks::DesignBlockUtils {

// Leaves a block alone when its mode is missing or Crop, so a crop stored under Crop mode survives
// later layouts. While the content has no known size the old crop also stays, and a later
// post-layout call can fit it.
void applyContentFillMode(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  ecs::Registry& registry = entities.registry;
  // Read through the const registry: reading copies nothing for the
  // history's kept states.
  const ecs::Registry& read = registry;
  const auto* mode = read.tryGet<types::ContentFillMode>(block);
  if (!mode || *mode == types::ContentFillMode::Crop) return;
  const auto* fill = read.tryGet<Fill>(block);
  if (!fill || !registry.valid(fill->value) || !isCroppable(entities, block)) return;
  const auto* frame = read.tryGet<DesignBlockFrame>(block);
  if (!frame) return;
  const ecs::Entity fillBlock = fill->value;
  const auto source = layout::fillSourceDimensions(services, entities, fillBlock, *frame);
  if (!source) return;

  const auto* horizontal = read.tryGet<types::HorizontalContentFillAlignment>(block);
  const auto* vertical = read.tryGet<types::VerticalContentFillAlignment>(block);
  // The fit takes its rotation and mirroring from an existing crop, so a block without one gets a
  // default Crop first. `current` is a copy because it must still hold the old values when the
  // component is overwritten.
  if (!read.allOf<types::Crop>(block)) registry.emplace<types::Crop>(block);
  const types::Crop current = read.get<types::Crop>(block);
  const types::Crop next = layout::contentFillCrop(
      current, *mode, glm::vec2(frame->dimensions.x, frame->dimensions.y), *source, false,
      horizontal ? *horizontal : types::HorizontalContentFillAlignment::Center,
      vertical ? *vertical : types::VerticalContentFillAlignment::Center);
  // An unchanged crop ends here, so a layout that altered nothing relevant does not patch the
  // component.
  if (next == current) return;
  // A degenerate frame or source gives no usable crop; the old one stays.
  if (!layout::cropIsFinite(next)) return;

  const auto& settings = getSingletonComponent<settings::QORSettings>(services.get<entities::MainEntitiesService>().registry);
  // setCropValue stores the crop itself, hence the return: falling through would patch the same
  // value a second time.
  if (registry.allOf<PageTag>(block) && settings.page.moveChildrenWhenCroppingFill) {
    // The page's children follow the content while the crop is stored.
    editor::setCropValue(services, entities, block, current, next);
    return;
  }
  registry.patch<types::Crop>(block, [&next](types::Crop& crop) { crop = next; });
}

namespace {

bool near(float a, float b, float tolerance) { return std::abs(a - b) < tolerance; }

}  // namespace

// The result says which source to read, not whether a tag was set: during playback it is still
// true, only the tag is left out. A block that has no Size, whose chosen dimension is not Auto, or
// that is not a text block gives false and is never tagged.
bool markAutoExtentForLayout(entities::SceneEntitiesService& entities, entities::MainEntitiesService& main,
                             ecs::Entity block, bool width) {
  ecs::Registry& registry = entities.registry;
  const auto* size = std::as_const(registry).tryGet<layout::Size>(block);
  if (!size) return false;
  const layout::LayoutValue& value = width ? size->width : size->height;
  if (value.unit != layout::LayoutUnit::Auto || !registry.allOf<Text>(block)) return false;
  const auto* playing = registry.findStorage<IsPlayingTag>();
  const auto& editorState = getSingletonComponent<editor::EditorState>(main.registry);
  // Both signs are required: a playing tag on some block and the playback edit mode. A block left
  // playing in another mode does not hold back the layout.
  const bool playingBack = playing && !playing->empty() && editorState.editMode == "qor/editMode/playback";
  if (!playingBack) registry.getOrEmplace<layout::NeedsLayoutTag>(block);
  return true;
}

std::optional<float> laidOutExtent(const entities::UpToDate& fresh, const entities::SceneEntitiesService& entities,
                                   ecs::Entity block, bool width) {
  const auto* frame = frameOf(fresh, entities.registry, block);
  if (!frame) return std::nullopt;
  return width ? frame->dimensions.x : frame->dimensions.y;
}

bool coversParent(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity parent, ecs::Entity scene) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  const ecs::Registry& registry = entities.registry;
  if (!registry.valid(block) || !registry.valid(parent) || !registry.valid(scene)) return false;
  // Pages are refused, and a block needs both a frame and a Position to be compared.
  if (registry.allOf<PageTag>(block) || !registry.allOf<DesignBlockFrame, layout::Position>(block)) return false;
  const auto* size = std::as_const(registry).tryGet<layout::Size>(block);
  // Only dimensions fixed in design units qualify; a block with one automatic or relative
  // dimension does not count as covering, even if its frame happens to match.
  if (!size || size->width.unit != layout::LayoutUnit::DesignUnit ||
      size->height.unit != layout::LayoutUnit::DesignUnit) {
    return false;
  }
  const auto* margin = std::as_const(registry).tryGet<layout::Margin>(parent);
  const layout::Margin m = margin ? *margin : layout::Margin{};
  const auto* parentSize = std::as_const(registry).tryGet<layout::Size>(parent);
  const float w = parentSize ? parentSize->width.value : 0.0f;
  const float h = parentSize ? parentSize->height.value : 0.0f;

  // Length of one pixel in the scene's design unit. At 300 DPI it is 1/300 = 0.0033 for inches and
  // 25.4/300 = 0.085 for millimetres; any other unit keeps 1.
  float pixel = 1.0f;
  if (const auto* props = std::as_const(registry).tryGet<SceneProps>(scene)) {
    // A DPI that is not a positive finite number counts as one pixel per unit.
    const bool usableDpi = std::isfinite(props->dpi) && props->dpi > 0.0f;
    if (usableDpi && props->designUnit == types::DesignUnit::Inch) pixel = 1.0f / props->dpi;
    if (usableDpi && props->designUnit == types::DesignUnit::Millimeter) pixel = 25.4f / props->dpi;
  }
  // The smallest of the three limits wins: a 1000 by 500 parent with pixel 1 gives 0.5. A parent
  // without a Size gives 0, and since near() compares strictly, no edge can then match.
  const float tolerance = std::min({pixel, 0.001f * w, 0.001f * h});

  const auto* local = std::as_const(registry).tryGet<scene::LocalToParent>(block);
  const BoundingBox bounds = transformFrameBounds(local ? local->value : glm::mat4(1.0f),
                                                  registry.get<DesignBlockFrame>(block), glm::vec4(0.0f));
  // Each edge may match the plain box or the margin box independently of the others, so a block
  // that bleeds on one side only still passes. Edges must match, so a block reaching well beyond
  // the margins fails.
  const bool covers = (near(bounds.min.x, 0.0f, tolerance) || near(bounds.min.x, -m.left, tolerance)) &&
                      (near(bounds.min.y, 0.0f, tolerance) || near(bounds.min.y, -m.top, tolerance)) &&
                      (near(bounds.max.x, w, tolerance) || near(bounds.max.x, w + m.right, tolerance)) &&
                      (near(bounds.max.y, h, tolerance) || near(bounds.max.y, h + m.bottom, tolerance));
  if (!covers) return false;
  // The bounds alone cannot tell a turned block from an upright one: at 45 degrees they may match
  // while the parent's corners stay bare. So only quarter turns about z pass, with no tilt about x
  // or y.
  if (const auto* rotation = std::as_const(registry).tryGet<scene::EulerRotation>(block)) {
    constexpr float kQuarter = std::numbers::pi_v<float> / 2.0f;
    if (!(std::abs(rotation->value.x) < 1e-5f) || !(std::abs(rotation->value.y) < 1e-5f)) return false;
    const float z = std::abs(rotation->value.z);
    // Remainder of the angle after whole quarter turns. Rounding can leave an angle just under a
    // multiple, giving a remainder near kQuarter instead of 0, so both ends are accepted. The
    // negated comparisons also reject NaN.
    const float a = z - std::floor(z / kQuarter) * kQuarter;
    if (!(a < 1e-5f || std::abs(a - kQuarter) < 1e-5f)) return false;
  }
  return true;
}

}  // namespace qor::designblocks::DesignBlockUtils

namespace qor::designblocks::detail {

void defaultPostLayout(core::ServiceRegistry& services, Entity entity) {
  DesignBlockUtils::applyContentFillMode(services, entity);
}

}  // namespace qor::designblocks::detail
