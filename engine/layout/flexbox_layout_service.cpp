#include "engine/layout/flexbox_layout_service.h"

#include <yoga/YGNode.h>
#include <yoga/Yoga.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/trigonometric.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/design/group_block.h"
#include "engine/designblocks/blocks/design/page_block.h"
#include "engine/designblocks/blocks/design/solid_border.h"
#include "engine/entities/entities_service.h"
#include "engine/layout/block_type_calls.h"
#include "engine/logger/logger_service.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/frame_proposal.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::layout {

// The nodes of the pass, by entity index (each slot names its entity, so
// that another version of the index is not taken for it); the blocks of the
// nodes that measure their content, for the measure callback.
struct FlexboxLayoutService::Impl {
  struct Slot {
    ecs::Entity entity = ecs::nullEntity;
    YGNodeRef node = nullptr;
  };
  std::vector<Slot> slots;
  std::size_t count = 0;
  std::unordered_map<YGNodeRef, ecs::Entity> measuredBlocks;
  YGConfigRef config = nullptr;

  YGNodeRef find(ecs::Entity entity) const {
    const std::uint32_t index = ecs::entityIndex(entity);
    if (index >= slots.size() || slots[index].entity != entity) return nullptr;
    return slots[index].node;
  }
  void record(ecs::Entity entity, YGNodeRef node) {
    const std::uint32_t index = ecs::entityIndex(entity);
    if (index >= slots.size()) slots.resize(std::max<std::size_t>(index + 1, slots.size() * 2));
    Slot& slot = slots[index];
    if (slot.node == nullptr) ++count;
    slot = Slot{entity, node};
  }
  void forget(ecs::Entity entity) {
    Slot& slot = slots[ecs::entityIndex(entity)];
    if (slot.node == nullptr) return;
    measuredBlocks.erase(slot.node);
    slot = Slot{};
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
  auto* services = static_cast<core::ServiceRegistry*>(YGNodeGetContext(node));
  if (services == nullptr) return {0.0f, 0.0f};
  auto* self = services->getService<FlexboxLayoutService>();
  ecs::Entity block = ecs::nullEntity;
  if (self != nullptr) block = self->entityOfNode(node);
  auto mode = [&](YGMeasureMode m) {
    switch (m) {
      case YGMeasureModeUndefined:
        return MeasureMode::Undefined;
      case YGMeasureModeExactly:
        return MeasureMode::Exactly;
      case YGMeasureModeAtMost:
        return MeasureMode::AtMost;
    }
    reportInconsistency(*services, "Unhandled measure mode.");
    return MeasureMode::Undefined;
  };
  const MeasureMode wMode = mode(widthMode);
  const MeasureMode hMode = mode(heightMode);
  if (block == ecs::nullEntity) return {0.0f, 0.0f};
  const glm::vec2 measured = blocktypes::measure(*services, block, {width, height}, wMode, hMode);
  return {measured.x, measured.y};
}

}  // namespace

FlexboxLayoutService::FlexboxLayoutService() : impl_(std::make_unique<Impl>()) {
  impl_->config = YGConfigNew();
  // Computed positions and sizes are not rounded to a pixel grid. Yoga 1.9
  // has only the classic behaviour, so no errata need choosing.
  YGConfigSetPointScaleFactor(impl_->config, 0.0f);
}

FlexboxLayoutService::~FlexboxLayoutService() {
  discardNodes();
  YGConfigFree(impl_->config);
}

void FlexboxLayoutService::createRootNode(core::ServiceRegistry& services, const ecs::Entity& entity) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  YGNodeRef node = YGNodeNewWithConfig(impl_->config);
  if (const auto* size = scene.registry.tryGet<Size>(entity)) applySize(services, node, *size);
  impl_->record(entity, node);
}

bool FlexboxLayoutService::createChildNode(core::ServiceRegistry& services, const ecs::Entity& entity,
                                           const ecs::Entity& parent) {
  YGNodeRef parentNode = impl_->find(parent);
  if (parentNode == nullptr) return false;
  // Yoga refuses children under a node that measures its content.
  if (YGNodeGetMeasureFunc(parentNode) != nullptr) return false;
  auto& scene = services.get<entities::SceneEntitiesService>();
  YGNodeRef node = YGNodeNewWithConfig(impl_->config);
  YGNodeSetContext(node, &services);
  impl_->record(entity, node);
  YGNodeInsertChild(parentNode, node, parentNode->getChildrenCount());
  if (scene.registry.allOf<designblocks::CanMeasureTag>(entity)) {
    impl_->measuredBlocks[node] = entity;
    YGNodeSetMeasureFunc(node, &measureBlock);
  }

  const auto* position = scene.registry.tryGet<Position>(entity);
  const auto* size = scene.registry.tryGet<Size>(entity);
  const auto* margin = scene.registry.tryGet<Margin>(entity);
  const auto* direction = scene.registry.tryGet<FlexDirection>(entity);
  const auto* rotation = scene.registry.tryGet<scene::EulerRotation>(entity);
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
  return true;
}

void FlexboxLayoutService::calculateLayout(const ecs::Entity& root) {
  YGNodeRef node = impl_->find(root);
  if (node == nullptr) return;
  YGNodeCalculateLayout(node, YGUndefined, YGUndefined, YGDirectionLTR);
}

void FlexboxLayoutService::readLayout(core::ServiceRegistry& services, const ecs::Entity& entity) {
  YGNodeRef node = impl_->find(entity);
  if (node == nullptr) return;
  DesignBlockFrameProposal proposal;
  proposal.origin = {YGNodeLayoutGetLeft(node), YGNodeLayoutGetTop(node), 0.0f};
  proposal.dimensions = {YGNodeLayoutGetWidth(node), YGNodeLayoutGetHeight(node), 0.0f};
  impl_->forget(entity);
  // Children are read after their parents, so a node has no parent left
  // when it is freed.
  freeNode(node);
  services.get<entities::SceneEntitiesService>().registry.emplaceOrReplace<DesignBlockFrameProposal>(entity,
                                                                                                      proposal);
}

bool FlexboxLayoutService::hasNode(const ecs::Entity& entity) const { return impl_->find(entity) != nullptr; }

std::size_t FlexboxLayoutService::nodeCount() const { return impl_->count; }

ecs::Entity FlexboxLayoutService::entityOfNode(const void* node) const {
  auto it = impl_->measuredBlocks.find(static_cast<YGNodeRef>(const_cast<void*>(node)));
  return it == impl_->measuredBlocks.end() ? ecs::nullEntity : it->second;
}

void FlexboxLayoutService::discardNodes() {
  for (auto& slot : impl_->slots) {
    if (slot.node != nullptr) freeNode(slot.node);
    slot = Impl::Slot{};
  }
  impl_->count = 0;
  impl_->measuredBlocks.clear();
}

}  // namespace qor::layout
