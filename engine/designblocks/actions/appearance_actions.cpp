/*
 * Changes a block's fill, shape, stroke and size together, so that a block turned into a line is
 * drawn by its stroke and gets its fill back when it takes another shape. LineOriginMarker is the
 * state that ties this together: convertToLine sets it, setFill and disableNonSolidLineFill act on
 * it, and setShape removes it again unless the new shape is a vector path. The height of a line
 * and its stroke width mirror each other through two small functions, one for each direction.
 * Uniform scaling treats the common components first and then hands over to the block's type.
 */
#include "engine/designblocks/actions/appearance_actions.h"

#include <cmath>
#include <optional>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/render_block_connections.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/designblocks/line_shape_props.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/types/appearance.h"
#include "engine/types/gradient.h"

namespace qor::designblocks::DesignBlockActions {

namespace {

// Serves both as stroke width and as the new height when convertToLine flattens a block.
constexpr float kDefaultLineThickness = 1.55f;
// Height divided by width. A block above this ratio is flattened when it becomes a line; one below
// it is made square when it stops being one.
constexpr float kFlatnessRatio = 0.1f;

types::Color defaultLineColor() { return types::makeSRGBColor(0.0f, 0.0f, 0.0f, 1.0f); }

// Looks at the present shape, not at LineOriginMarker, because the marker can outlast the line
// shape when a vector path replaces it.
bool isLine(const ecs::Registry& registry, ecs::Entity block) {
  if (!registry.valid(block)) return false;
  const auto* shape = std::as_const(registry).tryGet<DesignBlockShape>(block);
  return shape && registry.valid(shape->value) && registry.allOf<LineShape>(shape->value);
}

void setFillEnabled(ecs::Registry& registry, ecs::Entity block, bool enabled) {
  registry.patch<Fill>(block, [enabled](Fill& fill) { fill.enabled = enabled; });
}

}  // namespace

// The block must have a Fill component. A fill may have several users: the block is added to its
// connections and the others stay, unlike in setShape.
void setFill(entities::SceneEntitiesService& entities, ecs::Entity block, ecs::Entity fill) {
  ecs::Registry& registry = entities.registry;
  const ecs::Entity old = registry.get<Fill>(block).value;
  // Disconnecting comes before connecting. If the block is given the fill it already has, the link
  // is dropped here and restored below; the other order would lose it. The false keeps the old
  // fill from being destroyed.
  if (registry.valid(old)) DesignBlockUtils::updateRenderBlockConnection(block, old, entities, false);
  registry.patch<Fill>(block, [fill](Fill& f) { f.value = fill; });
  if (registry.valid(fill)) {
    registry.getOrEmplace<RenderBlockConnections>(fill);
    registry.patch<RenderBlockConnections>(fill, [block](RenderBlockConnections& c) { c.connections.insert(block); });
  }
  // From here on just blocks that came from a line are concerned: their visible colour sits in the
  // stroke.
  if (!registry.allOf<LineOriginMarker>(block) || !registry.valid(fill)) return;
  if (const auto* solid = std::as_const(registry).tryGet<SolidColor>(fill)) {
    // With the fill switched off, the stroke keeps its own colour.
    if (!registry.get<Fill>(block).enabled) return;
    const types::Color color = solid->value;
    if (registry.allOf<types::Stroke>(block)) {
      registry.patch<types::Stroke>(block, [&](types::Stroke& s) { s.color = color; });
    }
    // The stroke now shows the colour, so the solid fill itself is switched off.
    setFillEnabled(registry, block, false);
    return;
  }
  // A stroke has one colour and cannot show another kind of fill, so the fill is switched on. The
  // stroke takes the first gradient stop, or keeps its colour if there is none.
  setFillEnabled(registry, block, true);
  const auto* gradient = std::as_const(registry).tryGet<types::GradientBase>(fill);
  if (registry.allOf<types::Stroke>(block) && gradient && !gradient->colorStops.empty()) {
    const types::Color first = gradient->colorStops.front().color;
    registry.patch<types::Stroke>(block, [&](types::Stroke& s) { s.color = first; });
  }
}

// False for a block without a Fill and for a fill entity that is no longer valid.
bool hasEnabledNonSolidFill(entities::SceneEntitiesService& entities, ecs::Entity block) {
  const ecs::Registry& registry = entities.registry;
  const auto* fill = std::as_const(registry).tryGet<Fill>(block);
  return fill && fill->enabled && registry.valid(fill->value) && !registry.allOf<SolidColor>(fill->value);
}

void disableNonSolidLineFill(entities::SceneEntitiesService& entities, ecs::Entity block) {
  if (entities.registry.allOf<LineOriginMarker>(block) && hasEnabledNonSolidFill(entities, block)) {
    setFillEnabled(entities.registry, block, false);
  }
}

// Settles each axis on its own: a positive size in design units wins, otherwise the frame's
// dimension is used. With a width of 200 design units, a height in another unit and a frame of 180
// by 50, the result is 200 by 50. An axis without either source stays 0, so callers must check
// before dividing.
std::pair<float, float> getBlockSize(entities::SceneEntitiesService& entities, ecs::Entity block) {
  const ecs::Registry& registry = entities.registry;
  float width = 0.0f;
  float height = 0.0f;
  if (const auto* size = std::as_const(registry).tryGet<layout::Size>(block)) {
    if (size->width.unit == layout::LayoutUnit::DesignUnit) width = size->width.value;
    if (size->height.unit == layout::LayoutUnit::DesignUnit) height = size->height.value;
    if (width > 0.0f && height > 0.0f) return {width, height};
  }
  if (const auto* frame = std::as_const(registry).tryGet<DesignBlockFrame>(block)) {
    // Written as a negated comparison so that NaN also falls back to the frame.
    if (!(width > 0.0f)) width = frame->dimensions.x;
    if (!(height > 0.0f)) height = frame->dimensions.y;
  }
  return {width, height};
}

// Marks the block as a line and makes sure it has an enabled, centred stroke. With keepSize the
// height stays and becomes the stroke width.
void convertToLine(entities::SceneEntitiesService& entities, ecs::Entity block, bool keepSize) {
  ecs::Registry& registry = entities.registry;
  if (!registry.valid(block)) return;
  registry.getOrEmplace<LineOriginMarker>(block);
  // A stroke that is already enabled keeps its colour and width, and fill and size stay untouched;
  // the stroke is only centred.
  if (const auto* stroke = std::as_const(registry).tryGet<types::Stroke>(block); stroke && stroke->enabled) {
    if (stroke->position != types::StrokePosition::Center) {
      registry.patch<types::Stroke>(block, [](types::Stroke& s) { s.position = types::StrokePosition::Center; });
    }
    return;
  }

  // The stroke takes over the solid colour or the first gradient stop, so the block keeps its
  // look. Black remains for a block without a usable fill.
  types::Color color = defaultLineColor();
  if (const auto* fill = std::as_const(registry).tryGet<Fill>(block); fill && registry.valid(fill->value)) {
    if (const auto* solid = std::as_const(registry).tryGet<SolidColor>(fill->value)) {
      color = solid->value;
    } else if (const auto* gradient = std::as_const(registry).tryGet<types::GradientBase>(fill->value);
               gradient && !gradient->colorStops.empty()) {
      color = gradient->colorStops.front().color;
    }
  }
  // An enabled gradient or other non-solid fill stays on, since the stroke could not replace it.
  if (registry.allOf<Fill>(block) && !hasEnabledNonSolidFill(entities, block)) setFillEnabled(registry, block, false);

  const auto [width, height] = getBlockSize(entities, block);
  float thickness = kDefaultLineThickness;
  // A block of 100 by 50 has the ratio 0.5, so its height and stroke width become 1.55. One of 100
  // by 5 has 0.05 and keeps its height, with a stroke width of 5. With keepSize the first block
  // gets a stroke width of 50. The width test comes first to avoid dividing by zero.
  if (!keepSize && width > 0.0f && height / width > kFlatnessRatio) {
    layout::setHeight(entities, block, kDefaultLineThickness);
  } else if (height > 0.0f) {
    thickness = height;
  }

  if (registry.allOf<types::Stroke>(block)) {
    registry.patch<types::Stroke>(block, [&](types::Stroke& s) {
      s.enabled = true;
      s.color = color;
      s.position = types::StrokePosition::Center;
      s.width = thickness;
    });
  } else {
    types::Stroke stroke;
    stroke.enabled = true;
    stroke.color = color;
    stroke.position = types::StrokePosition::Center;
    stroke.width = thickness;
    registry.emplace<types::Stroke>(block, stroke);
  }
}

// The block must have a DesignBlockShape. Gives it the new shape and then converts it to or from a
// line where needed. An invalid shape clears the place and also ends the line state.
void setShape(entities::SceneEntitiesService& entities, ecs::Entity block, ecs::Entity shape, bool keepSize) {
  ecs::Registry& registry = entities.registry;
  const bool wasLine = registry.allOf<LineOriginMarker>(block);
  const ecs::Entity old = registry.get<DesignBlockShape>(block).value;
  if (registry.valid(old)) DesignBlockUtils::updateRenderBlockConnection(block, old, entities, false);
  registry.patch<DesignBlockShape>(block, [shape](DesignBlockShape& s) { s.value = shape; });

  if (registry.valid(shape)) {
    registry.getOrEmplace<RenderBlockConnections>(shape);
    // Copied so that the loop does not depend on the component while other components are patched.
    const auto users = registry.get<RenderBlockConnections>(shape).connections;
    for (ecs::Entity user : users) {
      // A shape belongs to one block. Other blocks that still refer to it lose it here, before the
      // connections are reduced to the new owner.
      if (user == block || !registry.valid(user) || !registry.allOf<DesignBlockShape>(user)) continue;
      registry.patch<DesignBlockShape>(user, [](DesignBlockShape& s) { s.value = ecs::nullEntity; });
    }
    registry.patch<RenderBlockConnections>(shape, [block](RenderBlockConnections& c) {
      c.connections.clear();
      c.connections.insert(block);
    });
    if (registry.allOf<LineShape>(shape)) {
      convertToLine(entities, block, keepSize);
      return;
    }
  }
  // A vector path keeps the marker, so setFill goes on treating the block as a line.
  if (!wasLine || (registry.valid(shape) && registry.allOf<VectorPath>(shape))) return;

  if (!registry.valid(block)) return;
  registry.remove<LineOriginMarker>(block);
  // Stays empty if the stroke was off; the solid fill then keeps the colour it had.
  std::optional<types::Color> remembered;
  if (const auto* stroke = std::as_const(registry).tryGet<types::Stroke>(block)) {
    if (stroke->enabled) remembered = stroke->color;
    registry.patch<types::Stroke>(block, [](types::Stroke& s) { s.enabled = false; });
  }
  if (const auto* fill = std::as_const(registry).tryGet<Fill>(block)) {
    const ecs::Entity fillBlock = fill->value;
    // Carries the line's colour back into the fill, the reverse of what convertToLine did. Fills
    // that are not solid keep their content.
    if (remembered && registry.valid(fillBlock) && registry.allOf<SolidColor>(fillBlock)) {
      registry.patch<SolidColor>(fillBlock, [&](SolidColor& c) { c.value = *remembered; });
    }
    setFillEnabled(registry, block, true);
  }
  const auto [width, height] = getBlockSize(entities, block);
  // A flat leftover of a line becomes a square: 100 by 5 has the ratio 0.05 and turns into 100 by
  // 100, while 100 by 20 stays.
  if (width > 0.0f && height > 0.0f && height / width < kFlatnessRatio) layout::setHeight(entities, block, width);
}

// For a line the width is applied as the block's height. The stroke is not written here, and
// blocks of other shapes are left alone.
void setStrokeWidth(entities::SceneEntitiesService& entities, ecs::Entity block, float width) {
  if (isLine(entities.registry, block)) layout::setHeight(entities, block, width);
}

// The opposite direction to setStrokeWidth: carries a height into the stroke. A height that is
// infinite or NaN is ignored, so the last finite width stays.
void syncLineStrokeWidth(entities::SceneEntitiesService& entities, ecs::Entity block, float height) {
  ecs::Registry& registry = entities.registry;
  if (!isLine(registry, block) || !registry.allOf<types::Stroke>(block) || !std::isfinite(height)) return;
  registry.patch<types::Stroke>(block, [height](types::Stroke& s) { s.width = height; });
}

namespace {

// The scaled value, or the value itself when the product is not finite.
float scaled(float value, float factor) {
  // The product can overflow although both inputs are finite: 1e38 times 10 exceeds the float
  // range, so 1e38 is kept.
  const float product = value * factor;
  return std::isfinite(product) ? product : value;
}

void scaleAbsolute(layout::LayoutValue& value, float factor) {
  // Values in other units keep their number.
  if (value.unit == layout::LayoutUnit::DesignUnit) value.value = scaled(value.value, factor);
}

}  // namespace

// Changes nothing unless the factor is finite and above zero. Components the block does not have
// are skipped.
void applyUniformScaleToBlock(core::ServiceRegistry& services, ecs::Entity block, float factor) {
  if (!std::isfinite(factor) || !(factor > 0.0f)) return;
  auto& entities = services.get<entities::SceneEntitiesService>();
  ecs::Registry& registry = entities.registry;
  if (registry.allOf<layout::Position>(block)) {
    registry.patch<layout::Position>(block, [factor](layout::Position& p) {
      scaleAbsolute(p.left, factor);
      scaleAbsolute(p.top, factor);
      scaleAbsolute(p.right, factor);
      scaleAbsolute(p.bottom, factor);
    });
  }
  if (registry.allOf<layout::Size>(block)) {
    registry.patch<layout::Size>(block, [factor](layout::Size& s) {
      scaleAbsolute(s.width, factor);
      scaleAbsolute(s.height, factor);
    });
  }
  if (registry.allOf<layout::Margin>(block)) {
    registry.patch<layout::Margin>(block, [factor](layout::Margin& m) {
      // Margins are plain numbers without a unit, so they scale without the check used for
      // position and size.
      m.left = scaled(m.left, factor);
      m.top = scaled(m.top, factor);
      m.right = scaled(m.right, factor);
      m.bottom = scaled(m.bottom, factor);
    });
  }
  if (registry.allOf<types::Stroke>(block)) {
    registry.patch<types::Stroke>(block, [factor](types::Stroke& s) { s.width = scaled(s.width, factor); });
  }
  if (registry.allOf<types::DropShadow>(block)) {
    registry.patch<types::DropShadow>(block, [factor](types::DropShadow& d) {
      d.xOffset = scaled(d.xOffset, factor);
      d.yOffset = scaled(d.yOffset, factor);
      d.xBlurRadius = scaled(d.xBlurRadius, factor);
      d.yBlurRadius = scaled(d.yBlurRadius, factor);
    });
  }
  auto& types = services.get<DesignBlocksRegistry>();
  // Runs last, so the type's own scaling finds the common components already scaled and must not
  // scale them again.
  types.getOf(entities, block).applyUniformScale(types, entities, block, factor);
}

}  // namespace qor::designblocks::DesignBlockActions
