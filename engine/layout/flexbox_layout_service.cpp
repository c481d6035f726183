#include "engine/layout/flexbox_layout_service.h"

#include <yoga/YGNode.h>
#include <yoga/Yoga.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/trigonometric.hpp>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/ecs/entity_slots.h"
#include "engine/entities/entities_service.h"
#include "engine/layout/block_type_calls.h"
#include "engine/layout/layout_change_tracker.h"
#include "engine/layout/leaf_placement.h"
#include "engine/layout/yoga_style_identity.h"
#include "engine/logger/logger_service.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/frame_proposal.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::layout {

// What a node's context points to.
struct FlexboxLayoutRecord {
  core::ServiceRegistry* services = nullptr;
  ecs::Entity entity = ecs::nullEntity;
  // The frame last read back from the node.
  DesignBlockFrameProposal last;
  bool read = false;
  // Unique per node made (a node passed to another block keeps it).
  std::uint64_t serial = 0;
  // Marked dirty while off its owner's list (which is being built again):
  // the owner's list then counts as changed.
  bool dirtiedOff = false;
};

namespace {

void freeNode(YGNodeRef node);

// Marks the node and every node above it dirty. Unlike Yoga's own marking
// it does not stop at a dirty ancestor: a node placed on its own stays
// dirty under a clean owner.
void markDirtyUp(YGNodeRef node) {
  if (node->getParent() == nullptr) {
    if (auto* record = static_cast<FlexboxLayoutRecord*>(node->getContext())) record->dirtiedOff = true;
  }
  for (YGNodeRef at = node; at != nullptr; at = at->getParent()) {
    at->setDirty(true);
    at->setLayoutComputedFlexBasis(YGUndefined);
  }
}

bool inPoints(const YGValue& value) { return value.unit == YGUnitPoint && !YGFloatIsUndefined(value.value); }
bool pointsOrUnset(const YGValue& value) { return value.unit == YGUnitUndefined || inPoints(value); }
bool plainDirection(YGFlexDirection direction) {
  return direction == YGFlexDirectionRow || direction == YGFlexDirectionColumn;
}

// Whether a measured node takes its height from its content: none in points
// and not both its top and bottom edges set.
bool heightFromContent(YGNodeRef node) {
  const YGStyle& style = node->getStyle();
  const YGValue& height = style.dimensions[YGDimensionHeight];
  const bool unset = height.unit == YGUnitUndefined || height.unit == YGUnitAuto;
  return node->getMeasure() != nullptr && unset &&
         !(style.position[YGEdgeTop].unit == YGUnitPoint && style.position[YGEdgeBottom].unit == YGUnitPoint);
}

// Whether a node can be placed without laying out its owner: an absolutely
// placed node under a laid-out owner that arranges its children left to
// right or top to bottom, with a width in points (not negative), a height
// in points (not negative) or, for a node that measures its content (which
// has no children), from its content, and edges and margins in points or
// unset. Such a node affects neither its owner nor its siblings, and its
// frame follows from its style, its content and its owner's size alone;
// the nodes it holds follow from its size alone.
bool standsAlone(YGNodeRef node) {
  YGNodeRef owner = node->getParent();
  if (owner == nullptr) return false;
  const auto* record = static_cast<const FlexboxLayoutRecord*>(node->getContext());
  const auto* ownerRecord = static_cast<const FlexboxLayoutRecord*>(owner->getContext());
  if (record == nullptr || ownerRecord == nullptr || !ownerRecord->read) return false;
  const YGStyle& style = node->getStyle();
  const YGStyle& ownerStyle = owner->getStyle();
  if (style.positionType != YGPositionTypeAbsolute || !plainDirection(style.flexDirection) ||
      !plainDirection(ownerStyle.flexDirection) || style.display != YGDisplayFlex) {
    return false;
  }
  const bool measuredHeight = heightFromContent(node);
  for (int dimension = 0; dimension < 2; ++dimension) {
    if (dimension == YGDimensionHeight && measuredHeight) continue;
    const YGValue& size = style.dimensions[std::size_t(dimension)];
    if (!inPoints(size) || size.value < 0.0f) return false;
  }
  for (const YGValue& bound : style.minDimensions) {
    if (bound.unit != YGUnitUndefined) return false;
  }
  for (const YGValue& bound : style.maxDimensions) {
    if (bound.unit != YGUnitUndefined) return false;
  }
  if (!YGFloatIsUndefined(style.aspectRatio)) return false;
  for (int edge = 0; edge < YGEdgeCount; ++edge) {
    const bool side = edge == YGEdgeLeft || edge == YGEdgeTop || edge == YGEdgeRight || edge == YGEdgeBottom;
    const YGValue& position = style.position[edge];
    const YGValue& margin = style.margin[edge];
    if (side ? !(pointsOrUnset(position) && pointsOrUnset(margin))
             : (position.unit != YGUnitUndefined || margin.unit != YGUnitUndefined)) {
      return false;
    }
    if (style.padding[edge].unit != YGUnitUndefined || style.border[edge].unit != YGUnitUndefined) return false;
    if (ownerStyle.padding[edge].unit != YGUnitUndefined || ownerStyle.border[edge].unit != YGUnitUndefined) {
      return false;
    }
  }
  return true;
}

// Whether the children of a node that stand alone as leaves can be placed
// without nodes of their own: it arranges them left to right or top to
// bottom from its leading edges, with no padding or border, and does not
// measure its content.
bool takesLeavesAlone(YGNodeRef node) {
  const YGStyle& style = node->getStyle();
  if (node->getMeasure() != nullptr || !plainDirection(style.flexDirection) || style.display != YGDisplayFlex ||
      style.justifyContent != YGJustifyFlexStart || style.alignItems != YGAlignStretch ||
      style.flexWrap != YGWrapNoWrap) {
    return false;
  }
  for (int edge = 0; edge < YGEdgeCount; ++edge) {
    if (style.padding[edge].unit != YGUnitUndefined || style.border[edge].unit != YGUnitUndefined) return false;
  }
  return true;
}

// Whether a restyled or re-measured node can be placed on its own: one
// that stands alone and was laid out before.
bool placedAlone(YGNodeRef node) {
  const auto* record = static_cast<const FlexboxLayoutRecord*>(node->getContext());
  return record != nullptr && record->read && standsAlone(node);
}

// The height a measured node takes from its content at its width, as its
// owner's layout measures an absolutely placed child: the width exact, the
// height open, the result not below 0.
float contentHeight(YGNodeRef node, float ownerWidth) {
  const float width = node->getStyle().dimensions[YGDimensionWidth].value;
  const float margins = node->getMarginForAxis(YGFlexDirectionRow, ownerWidth);
  const float inner = std::fmax(0.0f, (width + margins) - margins);
  const YGSize measured = node->getMeasure()(node, inner, YGMeasureModeExactly, YGUndefined, YGMeasureModeUndefined);
  return std::fmax(measured.height, 0.0f);
}

// Places a node for which placedAlone holds as its owner's layout would:
// the size from its style (its height from its content where it measures
// it), the position from its leading edge, else from its trailing edge
// against the owner's size, else its leading margin.
void placeAlone(YGNodeRef node) {
  YGNodeRef owner = node->getParent();
  const YGStyle& style = node->getStyle();
  const float ownerWidth = owner->getLayout().measuredDimensions[YGDimensionWidth];
  const float ownerHeight = owner->getLayout().measuredDimensions[YGDimensionHeight];
  const bool measured = heightFromContent(node);
  const float height = measured ? contentHeight(node, ownerWidth) : style.dimensions[YGDimensionHeight].value;
  auto place = [&](YGFlexDirection axis, YGDimension dimension, YGEdge lead, YGEdge trail, float ownerSide) {
    const float margins = node->getMarginForAxis(axis, ownerWidth);
    const float wanted = dimension == YGDimensionHeight ? height : style.dimensions[dimension].value;
    const float side = dimension == YGDimensionHeight && measured
                           ? contentSideBetween(height, node->getLeadingMargin(axis, ownerWidth),
                                                node->getTrailingMargin(axis, ownerWidth))
                           : std::fmax((wanted + margins) - margins, 0.0f);
    node->setLayoutMeasuredDimension(side, dimension);
    node->setLayoutDimension(side, dimension);
    const YGValue& leading = style.position[lead];
    const YGValue& trailing = style.position[trail];
    float position = 0.0f;
    if (leading.unit == YGUnitPoint) {
      position = leading.value + node->getLeadingMargin(axis, ownerWidth);
    } else if (trailing.unit == YGUnitPoint) {
      position = ownerSide - side - node->getTrailingMargin(axis, ownerWidth) - trailing.value;
    } else {
      position = node->getLeadingMargin(axis, ownerWidth);
    }
    node->setLayoutPosition(position, lead);
  };
  place(YGFlexDirectionRow, YGDimensionWidth, YGEdgeLeft, YGEdgeRight, ownerWidth);
  place(YGFlexDirectionColumn, YGDimensionHeight, YGEdgeTop, YGEdgeBottom, ownerHeight);
}

// Lays out a node for which placedAlone holds and which holds nodes: its
// tree with the sizes and modes its owner's layout gives an absolutely
// placed child of fixed size (its size and margins, exact), then its place
// as placeAlone finds it. The owner's layout sets only the leading edges of
// such a child, so the trailing ones a layout of the node on its own writes
// are put back. The node is clean then, with the layout its owner's next
// layout would compute cached.
void layOutAlone(YGNodeRef node) {
  const YGStyle& style = node->getStyle();
  const float ownerWidth = node->getParent()->getLayout().measuredDimensions[YGDimensionWidth];
  const float width = style.dimensions[YGDimensionWidth].value + node->getMarginForAxis(YGFlexDirectionRow, ownerWidth);
  const float height =
      style.dimensions[YGDimensionHeight].value + node->getMarginForAxis(YGFlexDirectionColumn, ownerWidth);
  const float right = node->getLayout().position[YGEdgeRight];
  const float bottom = node->getLayout().position[YGEdgeBottom];
  YGNodeCalculateLayout(node, width, height, YGDirectionLTR);
  node->setLayoutPosition(right, YGEdgeRight);
  node->setLayoutPosition(bottom, YGEdgeBottom);
  placeAlone(node);
}

}  // namespace


// The nodes by entity index (each slot names its entity, so that another
// version of the index is not taken for it). Every node's context is its
// slot's record, which lives as long as the node: the measure callback and
// the read-back find the block and the services there.
struct FlexboxLayoutService::Impl {
  using Record = FlexboxLayoutRecord;
  struct Slot {
    ecs::Entity entity = ecs::nullEntity;
    YGNodeRef node = nullptr;
    bool root = false;
    std::unique_ptr<Record> record;
    // The blocks this node lists as its leaves, in list order (an entry
    // whose leaf names another host, or none, is stale).
    std::vector<ecs::Entity> leaves;
  };
  std::vector<Slot> slots;
  // A block placed as a leaf of a node, by entity index.
  struct Leaf {
    ecs::Entity entity = ecs::nullEntity;
    // The block whose node lists it; null while no list holds it.
    ecs::Entity host = ecs::nullEntity;
    LeafStyle style;
    // The frame last placed, once placed.
    DesignBlockFrameProposal last;
    bool read = false;
    // The height of its content at its width, while known.
    bool heightKnown = false;
    float contentHeight = 0.0f;
    // The placement (a count of passes) that placed it last.
    std::uint64_t placedIn = 0;
  };
  ecs::EntitySlots<Leaf> leaves;
  std::size_t leafCount = 0;
  bool leavesAlone = true;
  // This pass: the leaves no list holds for now, the leaves to place again
  // and the hosts whose leaves are all placed.
  std::vector<ecs::Entity> unlistedLeaves;
  std::vector<ecs::Entity> restyledLeaves;
  std::vector<ecs::Entity> hostsToPlace;
  std::uint64_t placements = 0;
  std::size_t count = 0;
  YGConfigRef config = nullptr;
  // Styles are composed on this node (never linked) and copied to a block's
  // node only when they differ.
  YGNodeRef styler = nullptr;
  // The style of a reset node.
  YGStyle blankStyle;
  LayoutChangeTracker changes;
  std::vector<YGNodeRef> stack;
  // Restyled and re-measured blocks that are placed on their own
  // (placedAlone), a block possibly more than once.
  std::vector<ecs::Entity> placed;
  // The children the nodes being relinked had before (by serial, since a
  // node may be freed meanwhile), one run per node, found by the node.
  struct Before {
    std::uint64_t serial = 0;
    ecs::Entity entity = ecs::nullEntity;
    // Whether the child was dirty when its list was unlinked.
    bool dirty = false;
  };
  std::vector<Before> before;
  std::uint64_t serials = 0;
  std::size_t calculations = 0;
  std::unordered_map<YGNodeRef, std::pair<std::size_t, std::size_t>> beforeOf;
  // Nodes and records of a forest discarded as a whole, reset, for the
  // nodes made next: a scene laid out again from scratch takes them back
  // instead of allocating its nodes one by one. What a pass leaves over is
  // freed at its end (releaseSpareNodes).
  std::vector<YGNodeRef> spareNodes;
  std::vector<std::unique_ptr<Record>> spareRecords;

  // The blocks of the nodes under `node` (itself included) that Yoga laid
  // out again and whose frame differs from the one last read back.
  void collectNewLayouts(YGNodeRef node, std::vector<Laid>& out);

  Slot* slotOf(ecs::Entity entity) {
    const std::uint32_t index = ecs::entityIndex(entity);
    if (index >= slots.size() || slots[index].entity != entity || slots[index].node == nullptr) return nullptr;
    return &slots[index];
  }
  const Slot* slotOf(ecs::Entity entity) const { return const_cast<Impl*>(this)->slotOf(entity); }
  // The record of a block listed as a leaf (or, with `unlisted`, of one
  // whose list is being built again), else null.
  Leaf* leafOf(ecs::Entity entity, bool unlisted = false) {
    Leaf* leaf = leaves.find(ecs::entityIndex(entity));
    if (leaf == nullptr || leaf->entity != entity) return nullptr;
    return unlisted || leaf->host != ecs::nullEntity ? leaf : nullptr;
  }
  const Leaf* leafOf(ecs::Entity entity) const { return const_cast<Impl*>(this)->leafOf(entity); }
  // Takes the node's leaves off its list; a leaf no list takes back by the
  // end of the pass is forgotten.
  void unlistLeaves(Slot& slot) {
    for (const ecs::Entity entity : slot.leaves) {
      Leaf* leaf = leafOf(entity);
      if (leaf == nullptr || leaf->host != slot.entity) continue;
      leaf->host = ecs::nullEntity;
      unlistedLeaves.push_back(entity);
    }
    slot.leaves.clear();
  }
  void forget(Leaf& leaf) {
    leaf = Leaf{};
    --leafCount;
  }
  YGNodeRef find(ecs::Entity entity) const {
    const Slot* slot = slotOf(entity);
    return slot != nullptr ? slot->node : nullptr;
  }
  static ecs::Entity entityOf(YGNodeRef node) {
    const auto* record = static_cast<const Record*>(node->getContext());
    return record != nullptr ? record->entity : ecs::nullEntity;
  }
  Slot& make(ecs::Entity entity, core::ServiceRegistry& services) {
    const std::uint32_t index = ecs::entityIndex(entity);
    if (index >= slots.size()) slots.resize(std::max<std::size_t>(index + 1, slots.size() * 2));
    Slot& slot = slots[index];
    // Another version of the index still holding a node is gone.
    if (slot.node != nullptr) release(slot);
    slot.entity = entity;
    if (spareNodes.empty()) {
      slot.node = YGNodeNewWithConfig(config);
    } else {
      slot.node = spareNodes.back();
      spareNodes.pop_back();
    }
    slot.root = false;
    const Record record{&services, entity, {}, false, ++serials, false};
    if (spareRecords.empty()) {
      slot.record = std::make_unique<Record>(record);
    } else {
      slot.record = std::move(spareRecords.back());
      spareRecords.pop_back();
      *slot.record = record;
    }
    slot.node->setContext(slot.record.get());
    ++count;
    return slot;
  }
  // Styles the new node of a slot from its block's components.
  void styleNew(core::ServiceRegistry& services, Slot& slot);
  // Gives the slot's node its measurement, or takes it away, as the block
  // measures its content or not.
  void updateMeasure(core::ServiceRegistry& services, Slot& slot);
  // Unlinks the slot's node from its owner and its children and frees it.
  void release(Slot& slot) {
    YGNodeRef node = slot.node;
    unlistLeaves(slot);
    beforeOf.erase(node);
    if (YGNodeRef owner = node->getParent()) {
      owner->removeChild(node);
      markDirtyUp(owner);
    }
    freeNode(node);
    slot.node = nullptr;
    slot.entity = ecs::nullEntity;
    slot.root = false;
    slot.record.reset();
    --count;
  }
};

namespace {

// Inconsistent values cannot come from documents (their readers refuse
// them); code that stores one anyway gets the message and the neutral
// style (unset length, absolute placement, row direction).
void reportInconsistency(core::ServiceRegistry& services, const char* message) {
  if (auto* logger = services.getService<logger::ILoggerService>()) logger->log(logger::LogLevel::Error, std::string_view(message));
}

void applyDimension(core::ServiceRegistry& services, YGNodeRef node, const LayoutValue& value, bool width) {
  switch (value.unit) {
    case LayoutUnit::Undefined:
      width ? YGNodeStyleSetWidth(node, YGUndefined) : YGNodeStyleSetHeight(node, YGUndefined);
      return;
    case LayoutUnit::DesignUnit:
      width ? YGNodeStyleSetWidth(node, value.value) : YGNodeStyleSetHeight(node, value.value);
      return;
    case LayoutUnit::Percent:
      width ? YGNodeStyleSetWidthPercent(node, value.value * 100.0f)
            : YGNodeStyleSetHeightPercent(node, value.value * 100.0f);
      return;
    case LayoutUnit::Auto:
      width ? YGNodeStyleSetWidthAuto(node) : YGNodeStyleSetHeightAuto(node);
      return;
  }
  reportInconsistency(services, "Unhandled case.");
  width ? YGNodeStyleSetWidth(node, YGUndefined) : YGNodeStyleSetHeight(node, YGUndefined);
}

void applyEdge(core::ServiceRegistry& services, YGNodeRef node, YGEdge edge, const LayoutValue& value) {
  switch (value.unit) {
    case LayoutUnit::Undefined:
    case LayoutUnit::Auto:
      YGNodeStyleSetPosition(node, edge, YGUndefined);
      return;
    case LayoutUnit::DesignUnit:
      YGNodeStyleSetPosition(node, edge, value.value);
      return;
    case LayoutUnit::Percent:
      YGNodeStyleSetPositionPercent(node, edge, value.value * 100.0f);
      return;
  }
  reportInconsistency(services, "Unhandled case.");
  YGNodeStyleSetPosition(node, edge, YGUndefined);
}

void applySize(core::ServiceRegistry& services, YGNodeRef node, const Size& size) {
  applyDimension(services, node, size.width, true);
  applyDimension(services, node, size.height, false);
}

YGPositionType toYoga(core::ServiceRegistry& services, PositionType type) {
  switch (type) {
    case PositionType::Absolute:
      return YGPositionTypeAbsolute;
    case PositionType::Relative:
      return YGPositionTypeRelative;
  }
  reportInconsistency(services, "Unhandled position type");
  return YGPositionTypeAbsolute;
}

YGFlexDirection toYoga(core::ServiceRegistry& services, FlexDirection direction) {
  switch (direction) {
    case FlexDirection::Row:
      return YGFlexDirectionRow;
    case FlexDirection::Column:
      return YGFlexDirectionColumn;
    case FlexDirection::RowReverse:
      return YGFlexDirectionRowReverse;
    case FlexDirection::ColumnReverse:
      return YGFlexDirectionColumnReverse;
  }
  reportInconsistency(services, "Unhandled flex direction");
  return YGFlexDirectionRow;
}

void setMargins(YGNodeRef node, float left, float top, float right, float bottom) {
  YGNodeStyleSetMargin(node, YGEdgeLeft, left);
  YGNodeStyleSetMargin(node, YGEdgeTop, top);
  YGNodeStyleSetMargin(node, YGEdgeRight, right);
  YGNodeStyleSetMargin(node, YGEdgeBottom, bottom);
}

// A block laid out in flow but drawn turned about the page axis occupies
// its turned bounding box: its margins grow so that the flow reserves it.
void applyRotationAllowance(YGNodeRef node, const Position* position, const Size* size,
                            const scene::EulerRotation* rotation, const Margin* margin) {
  if (position == nullptr || position->type != PositionType::Relative) return;
  if (size == nullptr || size->width.unit != LayoutUnit::DesignUnit || size->height.unit != LayoutUnit::DesignUnit) {
    return;
  }
  if (rotation == nullptr) return;
  const glm::vec3& angles = rotation->value;
  if (!(std::fabs(angles.z) > 1e-6f) || !(std::fabs(angles.x) < 1e-6f) || !(std::fabs(angles.y) < 1e-6f)) return;
  const float w = size->width.value;
  const float h = size->height.value;
  const float c = std::cos(angles.z);
  const float s = std::sin(angles.z);
  const float xs[4] = {0.0f, w * c, -h * s, w * c - h * s};
  const float ys[4] = {0.0f, w * s, h * c, w * s + h * c};
  float minX = xs[0], maxX = xs[0], minY = ys[0], maxY = ys[0];
  for (int i = 1; i < 4; ++i) {
    minX = std::fmin(minX, xs[i]);
    maxX = std::fmax(maxX, xs[i]);
    minY = std::fmin(minY, ys[i]);
    maxY = std::fmax(maxY, ys[i]);
  }
  const Margin base = margin != nullptr ? *margin : Margin{};
  setMargins(node, base.left - minX, base.top - minY, base.right + (maxX - w), base.bottom + (maxY - h));
}

// Frees a node in time independent of its number of children. Yoga's own
// free and child accessors copy the child list on every call, which makes
// freeing (and appending to) a node with k children O(k^2). The node's
// children are detached first (they keep their computed layout), so a
// parent freed before its children, as a pass reads them, costs O(k).
void freeNode(YGNodeRef node) {
  for (std::uint32_t i = 0, n = node->getChildrenCount(); i < n; ++i) node->getChild(i)->setParent(nullptr);
  node->clearChildren();
  YGNodeFree(node);
}

YGSize measureBlock(YGNodeRef node, float width, YGMeasureMode widthMode, float height, YGMeasureMode heightMode) {
  const auto* record = static_cast<const FlexboxLayoutRecord*>(YGNodeGetContext(node));
  if (record == nullptr || record->services == nullptr) return {0.0f, 0.0f};
  core::ServiceRegistry& services = *record->services;
  auto mode = [&](YGMeasureMode m) {
    switch (m) {
      case YGMeasureModeUndefined:
        return MeasureMode::Undefined;
      case YGMeasureModeExactly:
        return MeasureMode::Exactly;
      case YGMeasureModeAtMost:
        return MeasureMode::AtMost;
    }
    reportInconsistency(services, "Unhandled measure mode.");
    return MeasureMode::Undefined;
  };
  const MeasureMode wMode = mode(widthMode);
  const MeasureMode hMode = mode(heightMode);
  if (record->entity == ecs::nullEntity) return {0.0f, 0.0f};
  const glm::vec2 measured = blocktypes::measure(services, record->entity, {width, height}, wMode, hMode);
  return {measured.x, measured.y};
}

}  // namespace

FlexboxLayoutService::FlexboxLayoutService() : impl_(std::make_unique<Impl>()) {
  impl_->config = YGConfigNew();
  // Computed positions and sizes are not rounded to a pixel grid. Yoga 1.9
  // has only the classic behaviour, so no errata need choosing.
  YGConfigSetPointScaleFactor(impl_->config, 0.0f);
  impl_->styler = YGNodeNewWithConfig(impl_->config);
  impl_->blankStyle = impl_->styler->getStyle();
}

FlexboxLayoutService::~FlexboxLayoutService() {
  impl_->changes.disconnect();
  discardNodes();
  releaseSpareNodes();
  YGNodeFree(impl_->styler);
  YGConfigFree(impl_->config);
}

void FlexboxLayoutService::reset() {
  impl_->changes.disconnect();
  discardNodes();
  releaseSpareNodes();
}

LayoutChangeTracker& FlexboxLayoutService::changes() { return impl_->changes; }

namespace {

// The style of a block's node, composed on `node` (reset first).
void composeStyle(core::ServiceRegistry& services, YGNodeRef node, ecs::Entity entity, bool root) {
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const auto* size = std::as_const(registry).tryGet<Size>(entity);
  if (root) {
    if (size != nullptr) applySize(services, node, *size);
    return;
  }
  const auto* position = std::as_const(registry).tryGet<Position>(entity);
  const auto* margin = std::as_const(registry).tryGet<Margin>(entity);
  const auto* direction = std::as_const(registry).tryGet<FlexDirection>(entity);
  const auto* rotation = std::as_const(registry).tryGet<scene::EulerRotation>(entity);
  if (position != nullptr) {
    YGNodeStyleSetPositionType(node, toYoga(services, position->type));
    applyEdge(services, node, YGEdgeLeft, position->left);
    applyEdge(services, node, YGEdgeTop, position->top);
    applyEdge(services, node, YGEdgeRight, position->right);
    applyEdge(services, node, YGEdgeBottom, position->bottom);
  }
  if (size != nullptr) applySize(services, node, *size);
  if (margin != nullptr) setMargins(node, margin->left, margin->top, margin->right, margin->bottom);
  if (direction != nullptr) YGNodeStyleSetFlexDirection(node, toYoga(services, *direction));
  applyRotationAllowance(node, position, size, rotation, margin);
}

}  // namespace

bool FlexboxLayoutService::ensureNode(core::ServiceRegistry& services, ecs::Entity block, bool root) {
  Impl::Slot* slot = impl_->slotOf(block);
  const bool created = slot == nullptr;
  if (created) {
    slot = &impl_->make(block, services);
    slot->root = root;
    // A root is laid out on its own: computed whatever its style.
    if (root) markDirtyUp(slot->node);
    impl_->styleNew(services, *slot);
    return true;
  }
  if (slot->root == root) return false;
  // A root has no owner.
  if (root && slot->node->getParent() != nullptr) {
    YGNodeRef owner = slot->node->getParent();
    owner->removeChild(slot->node);
    slot->node->setParent(nullptr);
    markDirtyUp(owner);
  }
  slot->root = root;
  // Laid out on its own now, or as a flex item: computed again either way.
  markDirtyUp(slot->node);
  restyle(services, block);
  return false;
}

void FlexboxLayoutService::restyle(core::ServiceRegistry& services, ecs::Entity block) {
  Impl::Slot* slot = impl_->slotOf(block);
  if (slot == nullptr) return;
  YGNodeRef node = slot->node;
  YGNodeRef styler = impl_->styler;
  YGNodeReset(styler);
  composeStyle(services, styler, block, slot->root);
  if (!sameStyleExactly(node->getStyle(), styler->getStyle())) {
    // A node placed absolutely before and after takes no part in the flow
    // of its owner either way.
    const bool wasAbsolute = node->getStyle().positionType == YGPositionTypeAbsolute;
    node->setStyle(styler->getStyle());
    if (wasAbsolute && placedAlone(node)) {
      // Laid out on its own before the trees are computed; it stays dirty
      // so that a layout of its owner computes it again.
      node->setDirty(true);
      impl_->placed.push_back(block);
    } else {
      markDirtyUp(node);
    }
  }
  impl_->updateMeasure(services, *slot);
}

void FlexboxLayoutService::Impl::styleNew(core::ServiceRegistry& services, Slot& slot) {
  // A new node has the style of the reset styler: composed on the node
  // itself, it ends as restyle would leave it, without the copies. An
  // unlinked node has no owner to mark, and a style that differs from the
  // reset one makes it dirty (restyle marks it then too).
  YGNodeRef node = slot.node;
  composeStyle(services, node, slot.entity, slot.root);
  if (!sameStyleExactly(node->getStyle(), blankStyle)) markDirtyUp(node);
  updateMeasure(services, slot);
}

void FlexboxLayoutService::Impl::updateMeasure(core::ServiceRegistry& services, Slot& slot) {
  // Roots never measure; Yoga refuses a measure function on a node with
  // children, so such a block's children are unlinked first by the pass.
  YGNodeRef node = slot.node;
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const bool measured = !slot.root && registry.allOf<designblocks::CanMeasureTag>(slot.entity);
  if (measured != (node->getMeasure() != nullptr) && (!measured || node->getChildrenCount() == 0)) {
    node->setMeasureFunc(measured ? &measureBlock : nullptr);
    markDirtyUp(node);
  }
}

void FlexboxLayoutService::markMeasuredDirty() {
  for (auto& slot : impl_->slots) {
    if (slot.node != nullptr && slot.node->getMeasure() != nullptr) markDirtyUp(slot.node);
  }
  impl_->leaves.forEach([this](Impl::Leaf& leaf) {
    if (leaf.host == ecs::nullEntity || leaf.style.height) return;
    leaf.heightKnown = false;
    impl_->restyledLeaves.push_back(leaf.entity);
  });
}

void FlexboxLayoutService::removeNode(ecs::Entity block) {
  if (Impl::Slot* slot = impl_->slotOf(block)) impl_->release(*slot);
}

void FlexboxLayoutService::unlinkChildren(ecs::Entity block, std::vector<ecs::Entity>& unlinked) {
  Impl::Slot* slot = impl_->slotOf(block);
  if (slot == nullptr) return;
  impl_->unlistLeaves(*slot);
  YGNodeRef node = slot->node;
  if (node->getChildrenCount() == 0) return;
  for (std::uint32_t i = 0, n = node->getChildrenCount(); i < n; ++i) {
    YGNodeRef child = node->getChild(i);
    child->setParent(nullptr);
    unlinked.push_back(Impl::entityOf(child));
  }
  node->clearChildren();
  markDirtyUp(node);
}

void FlexboxLayoutService::beginRelink(ecs::Entity block, std::vector<ecs::Entity>& unlinked) {
  Impl::Slot* slot = impl_->slotOf(block);
  if (slot == nullptr || impl_->beforeOf.contains(slot->node)) return;
  YGNodeRef node = slot->node;
  // The leaves listed again are placed again against the node's size.
  if (!slot->leaves.empty()) {
    impl_->unlistLeaves(*slot);
    impl_->hostsToPlace.push_back(block);
  }
  const std::size_t start = impl_->before.size();
  for (std::uint32_t i = 0, n = node->getChildrenCount(); i < n; ++i) {
    YGNodeRef child = node->getChild(i);
    child->setParent(nullptr);
    auto* record = static_cast<FlexboxLayoutRecord*>(child->getContext());
    record->dirtiedOff = false;
    impl_->before.push_back({record->serial, record->entity, child->isDirty()});
    unlinked.push_back(record->entity);
  }
  impl_->beforeOf.emplace(node, std::make_pair(start, impl_->before.size() - start));
  node->clearChildren();
}

ecs::Entity FlexboxLayoutService::previousChild(ecs::Entity block, std::size_t index) const {
  YGNodeRef node = impl_->find(block);
  if (node == nullptr) return ecs::nullEntity;
  const auto found = impl_->beforeOf.find(node);
  if (found == impl_->beforeOf.end() || index >= found->second.second) return ecs::nullEntity;
  return impl_->before[found->second.first + index].entity;
}

void FlexboxLayoutService::endRelink(ecs::Entity block) {
  YGNodeRef node = impl_->find(block);
  if (node == nullptr) return;
  const auto found = impl_->beforeOf.find(node);
  if (found == impl_->beforeOf.end()) return;
  const auto [start, count] = found->second;
  // A child that turned dirty while it was off the list (restyled, or its
  // own list relinked) could not mark this node then: it is marked now.
  bool dirtiedOff = false;
  const auto kept = [&](YGNodeRef child, std::size_t at) {
    const auto* record = static_cast<const FlexboxLayoutRecord*>(child->getContext());
    const Impl::Before& was = impl_->before[start + at];
    if (record->serial != was.serial) return false;
    // A child left dirty when it was placed on its own may be marked again
    // while off the list: the mark counts too.
    if ((child->isDirty() && !was.dirty) || record->dirtiedOff) dirtiedOff = true;
    return true;
  };
  bool same = node->getChildrenCount() == count;
  for (std::size_t i = 0; same && i < count; ++i) same = kept(node->getChild(static_cast<std::uint32_t>(i)), i);
  // New nodes that stand alone, put into the otherwise unchanged list of a
  // clean owner (a block added to a page), are placed on their own: the
  // owner's layout stays as it is. They stay dirty so that a layout of
  // their owner computes them again.
  const std::size_t placedBefore = impl_->placed.size();
  bool insertedAlone = !same && !node->isDirty();
  std::size_t keptCount = 0;
  for (std::uint32_t i = 0, n = node->getChildrenCount(); insertedAlone && i < n; ++i) {
    YGNodeRef child = node->getChild(i);
    if (keptCount < count && kept(child, keptCount)) {
      ++keptCount;
    } else if ((insertedAlone = standsAlone(child))) {
      impl_->placed.push_back(static_cast<const FlexboxLayoutRecord*>(child->getContext())->entity);
    }
  }
  insertedAlone = insertedAlone && keptCount == count && !dirtiedOff;
  impl_->beforeOf.erase(found);
  if (impl_->beforeOf.empty()) impl_->before.clear();
  if (same && !dirtiedOff) return;
  if (!insertedAlone) {
    impl_->placed.resize(placedBefore);
    markDirtyUp(node);
    return;
  }
  for (std::size_t i = placedBefore; i < impl_->placed.size(); ++i) impl_->find(impl_->placed[i])->setDirty(true);
}

bool FlexboxLayoutService::adoptNode(core::ServiceRegistry& services, ecs::Entity from, ecs::Entity to) {
  Impl::Slot* old = impl_->slotOf(from);
  if (old == nullptr || impl_->slotOf(to) != nullptr || old->root) return false;
  YGNodeRef node = old->node;
  if (node->getParent() != nullptr || node->getChildrenCount() != 0 || node->isDirty() || !old->record->read) {
    return false;
  }
  YGNodeRef styler = impl_->styler;
  YGNodeReset(styler);
  composeStyle(services, styler, to, false);
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const bool measured = registry.allOf<designblocks::CanMeasureTag>(to);
  if (!sameStyleExactly(node->getStyle(), styler->getStyle()) || measured || node->getMeasure() != nullptr) return false;
  impl_->unlistLeaves(*old);
  std::unique_ptr<Impl::Record> record = std::move(old->record);
  old->node = nullptr;
  old->entity = ecs::nullEntity;
  const std::uint32_t index = ecs::entityIndex(to);
  if (index >= impl_->slots.size()) impl_->slots.resize(std::max<std::size_t>(index + 1, impl_->slots.size() * 2));
  Impl::Slot& slot = impl_->slots[index];
  if (slot.node != nullptr) impl_->release(slot);
  record->entity = to;
  slot.entity = to;
  slot.node = node;
  slot.root = false;
  slot.record = std::move(record);
  return true;
}

bool FlexboxLayoutService::link(ecs::Entity parent, ecs::Entity child) {
  Impl::Slot* parentSlot = impl_->slotOf(parent);
  Impl::Slot* childSlot = impl_->slotOf(child);
  if (parentSlot == nullptr || childSlot == nullptr || childSlot->root) return false;
  YGNodeRef owner = parentSlot->node;
  YGNodeRef node = childSlot->node;
  if (node->getParent() != nullptr || owner->getMeasure() != nullptr) return false;
  for (YGNodeRef up = owner; up != nullptr; up = up->getParent()) {
    if (up == node) return false;
  }
  // Appended without Yoga's insert, which copies the child list to check
  // for shared children: O(1) per child. A list being relinked is marked
  // dirty at its end, and only when it changed.
  owner->insertChild(node, owner->getChildrenCount());
  node->setParent(owner);
  if (!impl_->beforeOf.contains(owner)) markDirtyUp(owner);
  return true;
}

void FlexboxLayoutService::freeIfUnlinked(ecs::Entity block) {
  Impl::Slot* slot = impl_->slotOf(block);
  if (slot == nullptr || slot->root || slot->node->getParent() != nullptr) return;
  auto& stack = impl_->stack;
  stack.clear();
  stack.push_back(slot->node);
  std::vector<ecs::Entity> blocks;
  while (!stack.empty()) {
    YGNodeRef node = stack.back();
    stack.pop_back();
    blocks.push_back(Impl::entityOf(node));
    for (std::uint32_t i = 0, n = node->getChildrenCount(); i < n; ++i) stack.push_back(node->getChild(i));
  }
  for (const ecs::Entity e : blocks) {
    if (Impl::Slot* s = impl_->slotOf(e)) impl_->release(*s);
  }
}

bool FlexboxLayoutService::hasNode(ecs::Entity block) const { return impl_->find(block) != nullptr; }

bool FlexboxLayoutService::isRoot(ecs::Entity block) const {
  const Impl::Slot* slot = impl_->slotOf(block);
  return slot != nullptr && slot->root;
}

bool FlexboxLayoutService::isLinked(ecs::Entity block) const {
  YGNodeRef node = impl_->find(block);
  return node != nullptr && node->getParent() != nullptr;
}

bool FlexboxLayoutService::measures(ecs::Entity block) const {
  YGNodeRef node = impl_->find(block);
  return node != nullptr && node->getMeasure() != nullptr;
}

std::size_t FlexboxLayoutService::nodeCount() const { return impl_->count; }

std::size_t FlexboxLayoutService::calculations() const { return impl_->calculations; }

void FlexboxLayoutService::placeRestyled(std::vector<Laid>& out) {
  // A block both restyled and re-measured is placed once.
  std::sort(impl_->placed.begin(), impl_->placed.end());
  impl_->placed.erase(std::unique(impl_->placed.begin(), impl_->placed.end()), impl_->placed.end());
  for (const ecs::Entity block : impl_->placed) {
    YGNodeRef node = impl_->find(block);
    // An owner that is laid out again this pass places the node itself.
    if (node == nullptr || node->getParent() == nullptr || node->getParent()->isDirty()) continue;
    if (!standsAlone(node)) {
      markDirtyUp(node);
      continue;
    }
    if (node->getChildrenCount() != 0) {
      // Its tree is laid out again on its own: read back what changed in it.
      layOutAlone(node);
      impl_->collectNewLayouts(node, out);
      continue;
    }
    placeAlone(node);
    DesignBlockFrameProposal proposal;
    if (computedFrame(block, proposal)) out.push_back(Laid{block, proposal});
    if (!impl_->slotOf(block)->leaves.empty()) impl_->hostsToPlace.push_back(block);
  }
  impl_->placed.clear();
}

bool FlexboxLayoutService::calculateIfDirty(ecs::Entity root) {
  YGNodeRef node = impl_->find(root);
  if (node == nullptr || !node->isDirty()) return false;
  YGNodeCalculateLayout(node, YGUndefined, YGUndefined, YGDirectionLTR);
  ++impl_->calculations;
  return true;
}

namespace {

DesignBlockFrameProposal proposalOf(YGNodeRef node) {
  DesignBlockFrameProposal proposal;
  proposal.origin = {YGNodeLayoutGetLeft(node), YGNodeLayoutGetTop(node), 0.0f};
  proposal.dimensions = {YGNodeLayoutGetWidth(node), YGNodeLayoutGetHeight(node), 0.0f};
  return proposal;
}

}  // namespace

void FlexboxLayoutService::collectNewLayouts(ecs::Entity root, std::vector<Laid>& out) {
  YGNodeRef node = impl_->find(root);
  if (node != nullptr) impl_->collectNewLayouts(node, out);
}

void FlexboxLayoutService::Impl::collectNewLayouts(YGNodeRef node, std::vector<Laid>& out) {
  // Yoga flags every node it laid out in a calculation; the ancestors of
  // such a node were laid out as well, so clean subtrees are skipped whole.
  stack.clear();
  stack.push_back(node);
  while (!stack.empty()) {
    YGNodeRef at = stack.back();
    stack.pop_back();
    if (!at->getHasNewLayout()) continue;
    at->setHasNewLayout(false);
    auto* record = static_cast<FlexboxLayoutRecord*>(at->getContext());
    const DesignBlockFrameProposal proposal = proposalOf(at);
    // Leaves follow their owner's size alone.
    if (!record->read || record->last.dimensions != proposal.dimensions) {
      const Slot* slot = slotOf(record->entity);
      if (slot != nullptr && !slot->leaves.empty()) hostsToPlace.push_back(record->entity);
    }
    if (!record->read || !(record->last == proposal)) {
      record->last = proposal;
      record->read = true;
      out.push_back(Laid{record->entity, proposal});
    }
    for (std::uint32_t i = at->getChildrenCount(); i > 0; --i) stack.push_back(at->getChild(i - 1));
  }
}

bool FlexboxLayoutService::computedFrame(ecs::Entity block, DesignBlockFrameProposal& out) const {
  YGNodeRef node = impl_->find(block);
  if (node == nullptr) {
    const Impl::Leaf* leaf = impl_->leafOf(block);
    if (leaf == nullptr || !leaf->read) return false;
    out = leaf->last;
    return true;
  }
  out = proposalOf(node);
  auto* record = static_cast<FlexboxLayoutRecord*>(node->getContext());
  record->last = out;
  record->read = true;
  return true;
}

ecs::Entity FlexboxLayoutService::ownerOf(ecs::Entity block) const {
  YGNodeRef node = impl_->find(block);
  if (node == nullptr) {
    const Impl::Leaf* leaf = impl_->leafOf(block);
    return leaf != nullptr ? leaf->host : ecs::nullEntity;
  }
  if (node->getParent() == nullptr) return ecs::nullEntity;
  return Impl::entityOf(node->getParent());
}

void FlexboxLayoutService::markContentDirty(ecs::Entity block) {
  YGNodeRef node = impl_->find(block);
  if (node == nullptr) {
    if (Impl::Leaf* leaf = impl_->leafOf(block)) {
      leaf->heightKnown = false;
      impl_->restyledLeaves.push_back(block);
    }
    return;
  }
  if (node->getMeasure() == nullptr) return;
  if (placedAlone(node)) {
    // Measured again and placed on its own before the trees are computed;
    // it stays dirty so that a layout of its owner measures it again.
    node->setDirty(true);
    impl_->placed.push_back(block);
  } else {
    markDirtyUp(node);
  }
}

void FlexboxLayoutService::setPlacesLeavesAlone(bool alone) { impl_->leavesAlone = alone; }

bool FlexboxLayoutService::takesLeaves(ecs::Entity host) const {
  const Impl::Slot* slot = impl_->slotOf(host);
  return slot == nullptr || slot->leaves.empty() || takesLeavesAlone(slot->node);
}

bool FlexboxLayoutService::listLeaf(core::ServiceRegistry& services, ecs::Entity host, ecs::Entity leaf) {
  if (!impl_->leavesAlone) return false;
  Impl::Slot* hostSlot = impl_->slotOf(host);
  if (hostSlot == nullptr || !takesLeavesAlone(hostSlot->node)) return false;
  if (Impl::Slot* own = impl_->slotOf(leaf)) {
    // A node still in a list, or a root, stays.
    if (own->root || own->node->getParent() != nullptr) return false;
  }
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  std::optional<LeafStyle> style = standAloneLeafStyle(registry, leaf);
  if (!style) return false;
  // Its unlinked node goes now; its host's list differs then.
  if (Impl::Slot* own = impl_->slotOf(leaf)) impl_->release(*own);
  Impl::Leaf& record = impl_->leaves.at(ecs::entityIndex(leaf));
  if (record.entity != leaf) {
    if (record.entity != ecs::nullEntity) impl_->forget(record);
    record.entity = leaf;
    ++impl_->leafCount;
  }
  // A block listed again keeps its measured height unless its width or
  // margins changed.
  if (record.heightKnown && leafMeasureWidth(record.style) != leafMeasureWidth(*style)) record.heightKnown = false;
  record.style = *style;
  if (record.host != host) {
    record.host = host;
    hostSlot->leaves.push_back(leaf);
  }
  if (impl_->hostsToPlace.empty() || impl_->hostsToPlace.back() != host) impl_->hostsToPlace.push_back(host);
  return true;
}

bool FlexboxLayoutService::isLeaf(ecs::Entity block) const { return impl_->leafOf(block) != nullptr; }

std::size_t FlexboxLayoutService::leafCount() const { return impl_->leafCount; }

bool FlexboxLayoutService::restyleLeaf(core::ServiceRegistry& services, ecs::Entity block) {
  Impl::Leaf* leaf = impl_->leafOf(block);
  if (leaf == nullptr) return true;
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  std::optional<LeafStyle> style = standAloneLeafStyle(registry, block);
  if (!style || !takesLeaves(leaf->host)) return false;
  if (*style == leaf->style) return true;
  if (leafMeasureWidth(leaf->style) != leafMeasureWidth(*style)) leaf->heightKnown = false;
  leaf->style = *style;
  impl_->restyledLeaves.push_back(block);
  return true;
}

void FlexboxLayoutService::forgetLeaf(ecs::Entity block) {
  if (Impl::Leaf* leaf = impl_->leafOf(block, true)) impl_->forget(*leaf);
}

void FlexboxLayoutService::dropUnlistedLeaves() {
  for (const ecs::Entity block : impl_->unlistedLeaves) {
    Impl::Leaf* leaf = impl_->leafOf(block, true);
    if (leaf != nullptr && leaf->host == ecs::nullEntity) impl_->forget(*leaf);
  }
  impl_->unlistedLeaves.clear();
}

void FlexboxLayoutService::placeLeaves(core::ServiceRegistry& services, std::vector<Laid>& out) {
  const std::uint64_t placement = ++impl_->placements;
  const auto place = [&](ecs::Entity block, Impl::Leaf& leaf, bool report) {
    if (leaf.placedIn == placement) return;
    const Impl::Slot* host = impl_->slotOf(leaf.host);
    if (host == nullptr) return;
    const auto& layout = host->node->getLayout();
    const glm::vec2 ownerSize{layout.measuredDimensions[YGDimensionWidth], layout.measuredDimensions[YGDimensionHeight]};
    // An owner never laid out places nothing (as its node would not).
    if (YGFloatIsUndefined(ownerSize.x) || YGFloatIsUndefined(ownerSize.y)) return;
    if (!leaf.style.height && !leaf.heightKnown) {
      // As the owner's layout measures an absolutely placed child: the
      // width exact, the height open.
      const float nan = std::numeric_limits<float>::quiet_NaN();
      const glm::vec2 measured = blocktypes::measure(services, block, {leafMeasureWidth(leaf.style), nan},
                                                     MeasureMode::Exactly, MeasureMode::Undefined);
      leaf.contentHeight = std::fmax(measured.y, 0.0f);
      leaf.heightKnown = true;
    }
    const DesignBlockFrameProposal proposal = placeLeaf(leaf.style, leaf.contentHeight, ownerSize);
    leaf.placedIn = placement;
    if (report || !leaf.read || !(leaf.last == proposal)) {
      leaf.last = proposal;
      leaf.read = true;
      out.push_back(Laid{block, proposal});
    }
  };
  auto& restyled = impl_->restyledLeaves;
  std::sort(restyled.begin(), restyled.end());
  restyled.erase(std::unique(restyled.begin(), restyled.end()), restyled.end());
  for (const ecs::Entity block : restyled) {
    if (Impl::Leaf* leaf = impl_->leafOf(block)) place(block, *leaf, true);
  }
  restyled.clear();
  auto& hosts = impl_->hostsToPlace;
  std::sort(hosts.begin(), hosts.end());
  hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());
  for (const ecs::Entity host : hosts) {
    const Impl::Slot* slot = impl_->slotOf(host);
    if (slot == nullptr) continue;
    for (const ecs::Entity block : slot->leaves) {
      Impl::Leaf* leaf = impl_->leafOf(block);
      if (leaf != nullptr && leaf->host == host) place(block, *leaf, false);
    }
  }
  hosts.clear();
}

ecs::Entity FlexboxLayoutService::entityOfNode(const void* node) const {
  if (node == nullptr) return ecs::nullEntity;
  return Impl::entityOf(static_cast<YGNodeRef>(const_cast<void*>(node)));
}

void FlexboxLayoutService::discardNodes() {
  // Unlinked all first, so that no free looks for its node in a list.
  for (auto& slot : impl_->slots) {
    if (slot.node == nullptr) continue;
    slot.node->setParent(nullptr);
    slot.node->clearChildren();
  }
  impl_->spareNodes.reserve(impl_->spareNodes.size() + impl_->count);
  impl_->spareRecords.reserve(impl_->spareRecords.size() + impl_->count);
  for (auto& slot : impl_->slots) {
    if (slot.node != nullptr) {
      YGNodeReset(slot.node);
      impl_->spareNodes.push_back(slot.node);
    }
    if (slot.record) impl_->spareRecords.push_back(std::move(slot.record));
    slot = Impl::Slot{};
  }
  impl_->count = 0;
  impl_->before.clear();
  impl_->beforeOf.clear();
  impl_->placed.clear();
  impl_->leaves.reset();
  impl_->leafCount = 0;
  impl_->unlistedLeaves.clear();
  impl_->restyledLeaves.clear();
  impl_->hostsToPlace.clear();
}

void FlexboxLayoutService::releaseSpareNodes() {
  for (YGNodeRef node : impl_->spareNodes) YGNodeFree(node);
  impl_->spareNodes.clear();
  impl_->spareNodes.shrink_to_fit();
  impl_->spareRecords.clear();
  impl_->spareRecords.shrink_to_fit();
}

}  // namespace qor::layout
