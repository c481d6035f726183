// Absolutely placed leaves that stand alone: a block without children,
// placed absolutely with its width in points, its height in points or (for
// a block that measures its content) from its content, its edges in points
// or unset and its margins finite, under an owner that arranges its
// children left to right or top to bottom. Such a block takes no part in
// the flow of its owner and its frame follows from its own components, its
// content and its owner's size alone, just as the flexbox layout would
// place it: the layout places it without a flexbox node.
#pragma once

#include <optional>

#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"
#include "engine/ecs/registry.h"
#include "engine/model/layout/frame_proposal.h"

namespace qor::layout {

// What the placement of a standing-alone leaf reads from its components.
struct LeafStyle {
  // The edges in points, where set.
  std::optional<float> left, top, right, bottom;
  float width = 0.0f;
  // Unset where the height follows from the content.
  std::optional<float> height;
  float marginLeft = 0.0f, marginTop = 0.0f, marginRight = 0.0f, marginBottom = 0.0f;
  bool operator==(const LeafStyle&) const = default;
};

// The style of a block that stands alone as a leaf, or nothing. Reads
// Position, Size, Margin, FlexDirection, Children, CanMeasureTag and the
// markers of transparent and unlaid blocks; the owner is not looked at.
std::optional<LeafStyle> standAloneLeafStyle(const ecs::Registry& registry, ecs::Entity block);

// The width a leaf's content is measured at.
float leafMeasureWidth(const LeafStyle& style);

// The height a block whose height follows from its measured content gets
// between its margins: the flexbox layout adds the margins and takes them
// off again, but takes its measurement back where the two agree to within
// its tolerance for equal lengths.
float contentSideBetween(float content, float leadingMargin, float trailingMargin);

// The frame of a leaf of that style in an owner of `ownerSize`, its
// height from the content (`contentHeight`, not below 0) where its style
// leaves it open.
DesignBlockFrameProposal placeLeaf(const LeafStyle& style, float contentHeight, glm::vec2 ownerSize);

}  // namespace qor::layout
