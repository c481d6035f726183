/*
 * Computes how far blocks must move to line up or to have equal gaps, and applies the moves
 * through moveBy. Each operation first has select() resolve the given blocks to movable top-level
 * entries with their boxes and common bounds, then works from that snapshot, so moving one block
 * does not alter the measures used for the next. Aligning places each entry inside a reference
 * box, which for a lone entry comes from its parent. Distributing walks the entries in order along
 * one axis and shares out the free space.
 */
#include "engine/layout/align_distribute.h"

#include <algorithm>
#include <cmath>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <utility>

#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/scope_permissions.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"

namespace qor::layout {

namespace {

// A block taking part, with its axis-aligned box in its parent's coordinates.
struct Entry {
  ecs::Entity block = ecs::nullEntity;
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
};

// The bounds start inverted at infinity so that the first entry sets both. totalExtent is summed
// only for a sorted selection and stays 0 otherwise.
struct Selection {
  std::vector<Entry> entries;
  glm::vec2 unionMin{std::numeric_limits<float>::infinity()};
  glm::vec2 unionMax{-std::numeric_limits<float>::infinity()};
  float totalExtent = 0.0f;
};

// Measures a block by its frame mapped through LocalToParent, so rotation widens the box. False
// means no usable box; min and max may have been overwritten even then.
bool boxOf(const designblocks::LaidOutScene& laidOut, const ecs::Registry& registry, ecs::Entity block, glm::vec2& min,
           glm::vec2& max) {
  const auto* local = std::as_const(registry).tryGet<scene::LocalToParent>(block);
  const auto* frame = laidOut.frame(block);
  if (local == nullptr || frame == nullptr) return false;
  const designblocks::BoundingBox bounds =
      designblocks::DesignBlockUtils::transformFrameBounds(local->value, *frame, glm::vec4(0.0f));
  min = bounds.min;
  max = bounds.max;
  // A NaN or infinity would spoil the common bounds, and NaN would also break the ordering that
  // the sorted insert relies on.
  return std::isfinite(min.x) && std::isfinite(min.y) && std::isfinite(max.x) && std::isfinite(max.y);
}

// The entries of a call; `sortAxis` 0 or 1 keeps them sorted by min on that
// axis (ties in arrival order), -1 keeps the list order.
Selection select(const entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                 const settings::QORSettings& settings, const std::vector<ecs::Entity>& blocks, int sortAxis) {
  const auto& registry = entities.registry;
  Selection selection;
  for (const ecs::Entity b : blocks) {
    if (!registry.valid(b)) continue;
    const std::vector<ecs::Entity> groups = designblocks::DesignBlockUtils::getAncestors(b, entities);
    // The last element is the outermost group, which stands in for the block.
    const ecs::Entity t = groups.empty() ? b : groups.back();
    // Several blocks of one group resolve to the same entry. Keeping it once stops the group from
    // being moved twice and its extent from being counted twice.
    if (std::any_of(selection.entries.begin(), selection.entries.end(),
                    [t](const Entry& e) { return e.block == t; })) {
      continue;
    }
    Entry entry{t};
    if (!boxOf(laidOut, registry, t, entry.min, entry.max)) continue;
    if (!registry.allOf<Position>(t)) continue;
    if (!designblocks::isAllowedByScope(entities, settings, "layer/move", t)) continue;
    if (registry.allOf<designblocks::TransformLockedTag>(t)) continue;
    if (sortAxis < 0) {
      selection.entries.push_back(entry);
    } else {
      // upper_bound inserts behind entries with an equal min, which is what keeps ties in arrival
      // order.
      auto at = std::upper_bound(selection.entries.begin(), selection.entries.end(), entry,
                                 [sortAxis](const Entry& lhs, const Entry& rhs) { return lhs.min[sortAxis] < rhs.min[sortAxis]; });
      selection.entries.insert(at, entry);
    }
    selection.unionMin = glm::min(selection.unionMin, entry.min);
    selection.unionMax = glm::max(selection.unionMax, entry.max);
    if (sortAxis >= 0) selection.totalExtent += entry.max[sortAxis] - entry.min[sortAxis];
  }
  return selection;
}

// The share of the free space that goes before the block: none, all or half.
float factor(types::HorizontalBlockAlignment a) {
  switch (a) {
    case types::HorizontalBlockAlignment::Left:
      return 0.0f;
    case types::HorizontalBlockAlignment::Right:
      return 1.0f;
    case types::HorizontalBlockAlignment::Center:
      return 0.5f;
  }
  // Reached only by a value outside the enumerators, which then acts like Left.
  return 0.0f;
}

// Top is 0 because y grows downwards.
float factor(types::VerticalBlockAlignment a) {
  switch (a) {
    case types::VerticalBlockAlignment::Top:
      return 0.0f;
    case types::VerticalBlockAlignment::Bottom:
      return 1.0f;
    case types::VerticalBlockAlignment::Center:
      return 0.5f;
  }
  return 0.0f;
}

// The reference of a single entry: its parent's own area (tracks skipped),
// or a group parent's bounds. False when the parent cannot be measured.
bool singleReference(const entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                     ecs::Entity block, glm::vec2& min, glm::vec2& max) {
  const auto& registry = entities.registry;
  const auto* parent = std::as_const(registry).tryGet<scene::Parent>(block);
  // Limits the climb through nested tracks, so that a cycle of parents cannot loop forever.
  std::size_t steps = registry.alive() + 1;
  while (parent != nullptr && registry.valid(parent->value) && registry.allOf<designblocks::Track>(parent->value) &&
         steps-- > 0) {
    parent = registry.tryGet<scene::Parent>(parent->value);
  }
  if (parent == nullptr || !registry.valid(parent->value)) return false;
  const ecs::Entity p = parent->value;
  if (registry.allOf<designblocks::Group>(p)) return boxOf(laidOut, registry, p, min, max);
  const auto* frame = laidOut.frame(p);
  if (frame == nullptr) return false;
  // Children are placed relative to their parent's origin, so this rectangle is in the same
  // coordinates as the entry's box.
  min = {0.0f, 0.0f};
  max = {frame->dimensions.x, frame->dimensions.y};
  return true;
}

void distribute(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                const settings::QORSettings& settings, const std::vector<ecs::Entity>& blocks, int axis) {
  const Selection s = select(entities, laidOut, settings, blocks, axis);
  const std::size_t n = s.entries.size();
  // With fewer than three entries nothing lies between the outer ones; this also keeps n - 1 above
  // zero.
  if (n < 3) return;
  const float span = s.unionMax[axis] - s.unionMin[axis];
  // For boxes 0 to 10, 15 to 35 and 70 to 100 the span is 100 and the extents sum to 60, so each
  // gap is (100 - 60) / 2 = 20. The gap is negative when the extents exceed the span, and the
  // blocks then overlap evenly.
  const float gap = (span - s.totalExtent) / static_cast<float>(n - 1);
  float offset = 0.0f;
  bool farEdgeKept = false;
  for (const Entry& e : s.entries) {
    // The entry that reaches the far edge stays put, and it need not be the last in order. Exact
    // comparison works because unionMax was taken from these same values. The flag lets only the
    // first such entry stay; others ending there are placed like the rest.
    if (!farEdgeKept && e.max[axis] == s.unionMax[axis]) {
      farEdgeKept = true;
      continue;
    }
    glm::vec2 move(0.0f);
    // The target is unionMin + offset. In the example above the first block moves by 0 and leaves
    // offset at 10 + 20 = 30, so the second moves by 0 - 15 + 30 = 15 and ends up at 30 to 50.
    move[axis] = s.unionMin[axis] - e.min[axis] + offset;
    moveBy(entities, laidOut, e.block, move, false);
    offset += std::fabs(e.max[axis] - e.min[axis]) + gap;
  }
}

}  // namespace

void alignBlocks(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                 const settings::QORSettings& settings, std::vector<ecs::Entity> blocks,
                 std::optional<types::HorizontalBlockAlignment> horizontal,
                 std::optional<types::VerticalBlockAlignment> vertical) {
  const Selection s = select(entities, laidOut, settings, blocks, -1);
  if (s.entries.empty()) return;
  glm::vec2 refMin = s.unionMin;
  glm::vec2 refMax = s.unionMax;
  // A lone block already fills its own bounds and would not move, so its parent supplies the
  // reference; without a measurable parent nothing happens.
  if (s.entries.size() == 1 && !singleReference(entities, laidOut, s.entries.front().block, refMin, refMax)) return;
  const glm::vec2 refSize = refMax - refMin;
  for (const Entry& e : s.entries) {
    glm::vec2 move(0.0f);
    // Free space times the factor, plus the step to the reference's start. Centring 10 to 30 in 0
    // to 100 gives (100 - 20) * 0.5 + (0 - 10) = 30, so the block ends at 40 to 60. An axis
    // without an alignment keeps a move of 0.
    if (horizontal) move.x = (refSize.x - std::fabs(e.max.x - e.min.x)) * factor(*horizontal) + (refMin.x - e.min.x);
    if (vertical) move.y = (refSize.y - std::fabs(e.max.y - e.min.y)) * factor(*vertical) + (refMin.y - e.min.y);
    moveBy(entities, laidOut, e.block, move, false);
  }
}

void alignHorizontally(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                       const settings::QORSettings& settings, std::vector<ecs::Entity> blocks,
                       types::HorizontalBlockAlignment alignment) {
  // The missing vertical alignment leaves y unchanged.
  alignBlocks(entities, laidOut, settings, std::move(blocks), alignment, std::nullopt);
}

void alignVertically(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                     const settings::QORSettings& settings, std::vector<ecs::Entity> blocks,
                     types::VerticalBlockAlignment alignment) {
  alignBlocks(entities, laidOut, settings, std::move(blocks), std::nullopt, alignment);
}

void distributeHorizontally(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                            const settings::QORSettings& settings, std::vector<ecs::Entity> blocks) {
  // Axis 0 is x: blocks are ordered by their left edges.
  distribute(entities, laidOut, settings, blocks, 0);
}

void distributeVertically(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                          const settings::QORSettings& settings, std::vector<ecs::Entity> blocks) {
  // Axis 1 is y: blocks are ordered by their top edges.
  distribute(entities, laidOut, settings, blocks, 1);
}

}  // namespace qor::layout
