#include "engine/layout/leaf_placement.h"

#include <cmath>
#include <utility>

#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::layout {

namespace {

// An edge of a leaf: in points, unset (a length in points that is not a
// number is unset too, as the flexbox node takes it), or neither.
enum class LeafEdge { Points, Unset, Other };

LeafEdge leafEdge(const LayoutValue& value) {
  switch (value.unit) {
    case LayoutUnit::Undefined:
    case LayoutUnit::Auto:
      return LeafEdge::Unset;
    case LayoutUnit::DesignUnit:
      return std::isnan(value.value) ? LeafEdge::Unset : LeafEdge::Points;
    case LayoutUnit::Percent:
      break;
  }
  return LeafEdge::Other;
}

// Takes an edge into the style; false when it is neither in points nor
// unset.
bool takeEdge(const LayoutValue& value, std::optional<float>& out) {
  const LeafEdge edge = leafEdge(value);
  if (edge == LeafEdge::Points) out = value.value;
  return edge != LeafEdge::Other;
}

bool leafLengthInPoints(const LayoutValue& value) {
  return value.unit == LayoutUnit::DesignUnit && !std::isnan(value.value) && !(value.value < 0.0f);
}

// A length the flexbox node leaves unset: its height then follows from
// the content of a block that measures it.
bool leafLengthUnset(const LayoutValue& value) {
  return value.unit == LayoutUnit::Undefined || value.unit == LayoutUnit::Auto ||
         (value.unit == LayoutUnit::DesignUnit && std::isnan(value.value));
}

}  // namespace

std::optional<LeafStyle> standAloneLeafStyle(const ecs::Registry& registry, ecs::Entity block) {
  const auto* children = std::as_const(registry).tryGet<scene::Children>(block);
  if (children != nullptr && !children->value.empty()) return std::nullopt;
  if (registry.anyOf<designblocks::Group, designblocks::Track, DoNotLayoutTag, designblocks::RenderBlockTag>(block)) {
    return std::nullopt;
  }
  const auto* position = std::as_const(registry).tryGet<Position>(block);
  const auto* size = std::as_const(registry).tryGet<Size>(block);
  if (position == nullptr || size == nullptr || position->type != PositionType::Absolute) return std::nullopt;
  if (const auto* direction = std::as_const(registry).tryGet<FlexDirection>(block)) {
    if (*direction != FlexDirection::Row && *direction != FlexDirection::Column) return std::nullopt;
  }
  LeafStyle style;
  if (!takeEdge(position->left, style.left) || !takeEdge(position->top, style.top) ||
      !takeEdge(position->right, style.right) || !takeEdge(position->bottom, style.bottom)) {
    return std::nullopt;
  }
  if (!leafLengthInPoints(size->width)) return std::nullopt;
  style.width = size->width.value;
  // A block that measures its content takes its height from it, unless
  // both its top and bottom edges hold it.
  const bool fromContent = registry.allOf<designblocks::CanMeasureTag>(block) && leafLengthUnset(size->height) &&
                           !(style.top.has_value() && style.bottom.has_value());
  if (!fromContent) {
    if (!leafLengthInPoints(size->height)) return std::nullopt;
    style.height = size->height.value;
  }
  if (const auto* margin = std::as_const(registry).tryGet<Margin>(block)) {
    if (!std::isfinite(margin->left) || !std::isfinite(margin->top) || !std::isfinite(margin->right) ||
        !std::isfinite(margin->bottom)) {
      return std::nullopt;
    }
    style.marginLeft = margin->left;
    style.marginTop = margin->top;
    style.marginRight = margin->right;
    style.marginBottom = margin->bottom;
  }
  return style;
}

float leafMeasureWidth(const LeafStyle& style) {
  const float margins = style.marginLeft + style.marginRight;
  return std::fmax(0.0f, (style.width + margins) - margins);
}

float contentSideBetween(float content, float leadingMargin, float trailingMargin) {
  const float margins = leadingMargin + trailingMargin;
  const float through = (content + margins) - margins;
  return std::fabs(through - content) < 0.0001f ? content : std::fmax(through, 0.0f);
}

DesignBlockFrameProposal placeLeaf(const LeafStyle& style, float contentHeight, glm::vec2 ownerSize) {
  // The arithmetic of the flexbox layout of an absolutely placed child, in
  // its order: the size with the margins added and taken off again, the
  // position from the leading edge, else from the trailing edge against
  // the owner's size, else the leading margin.
  const auto side = [](float wanted, float leadingMargin, float trailingMargin) {
    const float margins = leadingMargin + trailingMargin;
    return std::fmax((wanted + margins) - margins, 0.0f);
  };
  const auto at = [](const std::optional<float>& leading, const std::optional<float>& trailing, float leadingMargin,
                     float trailingMargin, float length, float ownerLength) {
    if (leading) return *leading + leadingMargin;
    if (trailing) return ownerLength - length - trailingMargin - *trailing;
    return leadingMargin;
  };
  const float width = side(style.width, style.marginLeft, style.marginRight);
  const float height = style.height ? side(*style.height, style.marginTop, style.marginBottom)
                                    : contentSideBetween(contentHeight, style.marginTop, style.marginBottom);
  DesignBlockFrameProposal proposal;
  proposal.origin = {at(style.left, style.right, style.marginLeft, style.marginRight, width, ownerSize.x),
                     at(style.top, style.bottom, style.marginTop, style.marginBottom, height, ownerSize.y), 0.0f};
  proposal.dimensions = {width, height, 0.0f};
  return proposal;
}

}  // namespace qor::layout
