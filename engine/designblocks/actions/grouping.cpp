/*
 * Wraps blocks in a new group block, dissolves a group again, and keeps the selection tags in
 * step. Grouping runs in a fixed order: note where timed members sit and lift them out of their
 * tracks, create the group and put it in the first member's parent, move the members under it,
 * then shift time offsets to be relative to the group. Ungrouping undoes the shift before it moves
 * the children out, and destroys the group last. Selection state lives in two tags on the
 * entities, SelectedTag and PreviouslySelectedTag, which the select and deselect helpers swap.
 */
#include "engine/designblocks/actions/grouping.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/utils/abort.h"

namespace qor::designblocks::DesignBlockActions {

namespace {

// Where a timed member sat before grouping: position is the index of its track (or of the member
// itself when it is in no track) among its siblings, start its time offset, with the track's
// offset added for a member of a track.
struct Placement {
  int position = 0;
  double start = 0.0;
};

// A block without TimeOffset counts as starting at 0.
double offsetOf(const ecs::Registry& registry, ecs::Entity e) {
  const auto* offset = std::as_const(registry).tryGet<TimeOffset>(e);
  return offset ? offset->value : 0.0;
}

// Answers -1 both when the parent has no child list and when the child is not in it, so callers
// test for a negative index before using it.
int indexIn(const ecs::Registry& registry, ecs::Entity parent, ecs::Entity child) {
  const auto* children = std::as_const(registry).tryGet<scene::Children>(parent);
  if (!children) return -1;
  const auto it = std::find(children->value.begin(), children->value.end(), child);
  return it == children->value.end() ? -1 : static_cast<int>(it - children->value.begin());
}

// Selecting a block that is already selected changes nothing, as the tag is fetched when present.
void select(ecs::Registry& registry, ecs::Entity e) {
  registry.getOrEmplace<selection::SelectedTag>(e);
}

}  // namespace

// Members are expected to be siblings, or clips on tracks that share a parent. The placements have
// to be taken before anything is reparented, because the indices and offsets they record change
// with the moves.
ecs::Entity group(core::ServiceRegistry& services, const std::vector<ecs::Entity>& members) {
  // The later use of members.front() relies on this check.
  if (members.empty()) utils::abortWithMessage("Group must contain at least one member.");
  auto& entities = services.get<entities::SceneEntitiesService>();
  ecs::Registry& registry = entities.registry;

  std::unordered_map<ecs::Entity, Placement> placements;
  // The lowest int stands for "no position found" and is tested again when the group is inserted.
  int highestPosition = std::numeric_limits<std::int32_t>::lowest();
  bool timed = false;
  for (ecs::Entity member : members) {
    // A member without Duration gets no placement; one member with it is enough to make the whole
    // group timed.
    if (!registry.allOf<Duration>(member)) continue;
    timed = true;
    const auto* parent = std::as_const(registry).tryGet<scene::Parent>(member);
    if (!parent) continue;
    const ecs::Entity p = parent->value;
    const auto* trackParent = std::as_const(registry).tryGet<scene::Parent>(p);
    // A clip leaves its track for the track's parent. With the track at index 1, offset 2, and the
    // clip at offset 3, the placement is {1, 5} and the highest position becomes 2, the slot just
    // after the track.
    if (registry.allOf<Track>(p) && trackParent) {
      const ecs::Entity q = trackParent->value;
      const int k = indexIn(registry, q, p);
      if (k >= 0) {
        highestPosition = std::max(highestPosition, k + 1);
        placements[member] = {k, offsetOf(registry, p) + offsetOf(registry, member)};
        ecs::Entity lifted = member;
        // This comes after the placement is stored, which needs the offset still measured inside
        // the track.
        liftTimeOffset(entities, lifted, p);
        (void)addToParent(entities, member, q);
      }
    } else if (!registry.allOf<Track>(p)) {
      // Outside a track the member's own index counts, without the extra 1 that a track adds.
      const int k = indexIn(registry, p, member);
      if (k < 0) continue;
      highestPosition = std::max(highestPosition, k);
      placements[member] = {k, offsetOf(registry, member)};
    }
  }

  const ecs::Entity groupBlock = createBlock(services, kGroupTypeKey);

  std::vector<ecs::Entity> ordered;
  // Read after the loop above, so that a clip lifted out of its track leads to the track's parent
  // and not to the track.
  if (const auto* firstParent = std::as_const(registry).tryGet<scene::Parent>(members.front())) {
    const ecs::Entity c = firstParent->value;
    (void)addToParent(entities, groupBlock, c);
    int count = 1;
    if (const auto* children = std::as_const(registry).tryGet<scene::Children>(c)) {
      int lastIndex = -1;
      // Walking the children instead of the member list yields stacking order, whatever order the
      // caller listed the members in.
      for (std::size_t i = 0; i < children->value.size(); ++i) {
        const ecs::Entity child = children->value[i];
        if (std::find(members.begin(), members.end(), child) != members.end()) {
          ordered.push_back(child);
          lastIndex = static_cast<int>(i);
        }
      }
      // One past the last member found: members at indices 1 and 3 give 4. Without a match
      // lastIndex is -1, and the result is raised from 0 to 1.
      count = lastIndex + 1;
      if (count <= 0) count = 1;
      registry.patch<scene::Children>(c);
    }
    // The recorded position is used for timed members for which one was found; otherwise the count
    // from the child list decides.
    const bool usePosition = timed && highestPosition != std::numeric_limits<std::int32_t>::lowest();
    insertChild(entities, groupBlock, usePosition ? highestPosition : count, false);
  }
  // Reached when the first member has no parent, or none of the members is among that parent's
  // children; the caller's order is then kept.
  if (ordered.empty()) ordered = members;

  // Clips from one track share a position, so their start decides: with starts 5 and 2 at position
  // 1, the clip starting at 2 goes first. The stable sort keeps stacking order for equal pairs.
  if (!placements.empty() && timed) {
    std::stable_sort(ordered.begin(), ordered.end(), [&](ecs::Entity a, ecs::Entity b) {
      const auto pa = placements.find(a);
      const auto pb = placements.find(b);
      if (pa == placements.end() || pb == placements.end()) return false;
      if (pa->second.position != pb->second.position) return pa->second.position < pb->second.position;
      return pa->second.start < pb->second.start;
    });
  }
  for (ecs::Entity member : ordered) (void)addToParent(entities, member, groupBlock);

  // The group spans from the earliest start to the latest end. Members at offset 2 for 3 seconds
  // and at offset 4 for 5 seconds give the group offset 2 and duration 7, and their own offsets
  // become 0 and 2.
  if (timed) {
    double start = std::numeric_limits<double>::max();
    double end = std::numeric_limits<double>::lowest();
    for (ecs::Entity member : members) {
      const double t = offsetOf(registry, member);
      // A member without Duration still counts, as a point at its offset.
      const auto* d = std::as_const(registry).tryGet<Duration>(member);
      start = std::min(start, t);
      end = std::max(end, t + (d ? d->value : 0.0));
    }
    registry.emplaceOrReplace<TimeOffset>(groupBlock, TimeOffset{start});
    registry.emplaceOrReplace<Duration>(groupBlock, Duration{end - start});
    for (ecs::Entity member : members) {
      if (registry.allOf<TimeOffset>(member)) {
        registry.patch<TimeOffset>(member, [start](TimeOffset& o) { o.value -= start; });
      }
    }
  }

  // One selected member is enough to pass the selection to the group; if none is selected, the
  // selection elsewhere is left alone.
  const bool anySelected = std::any_of(members.begin(), members.end(), [&](ecs::Entity m) {
    return registry.allOf<selection::SelectedTag>(m);
  });
  if (anySelected) {
    deselectAll(entities);
    select(registry, groupBlock);
  }
  return groupBlock;
}

// Children get back the group's offset and take its slot in the same order.
void ungroup(core::ServiceRegistry& services, ecs::Entity groupBlock) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  ecs::Registry& registry = entities.registry;
  if (!registry.allOf<Group>(groupBlock)) return;
  const auto* parent = std::as_const(registry).tryGet<scene::Parent>(groupBlock);
  if (!parent) return;
  ecs::Entity p = parent->value;
  std::vector<ecs::Entity> children;
  DesignBlockUtils::collectChildren(groupBlock, entities, false, false, children);
  // Reverses the subtraction made when grouping: a child at 0 in a group at offset 2 goes back to
  // 2. It has to happen while the group still exists to be read.
  if (registry.anyOf<Duration, TimeOffset>(groupBlock)) {
    const double offset = offsetOf(registry, groupBlock);
    for (ecs::Entity child : children) {
      if (registry.allOf<TimeOffset>(child)) {
        registry.patch<TimeOffset>(child, [offset](TimeOffset& o) { o.value += offset; });
      }
    }
  }
  int k = getIndexInParent(entities, groupBlock);
  const auto* trackParent = std::as_const(registry).tryGet<scene::Parent>(p);
  // A group on a track does not leave its children there: they go to the track's parent, starting
  // right after the track. With the track at index 1, the children land at 2, 3 and so on.
  if (registry.allOf<Track>(p) && trackParent) {
    const ecs::Entity q = trackParent->value;
    for (ecs::Entity& child : children) liftTimeOffset(entities, child, p);
    k = indexIn(registry, q, p) + 1;
    p = q;
  }
  for (ecs::Entity child : children) {
    (void)addToParent(entities, child, p);
    insertChild(entities, child, k, false);
    // Advancing the index keeps the children in their order instead of reversing them.
    ++k;
  }
  // Has to come last: destroyBlock also destroys the descendants still under the group.
  destroyBlock(services, groupBlock);
}

void enterGroup(entities::SceneEntitiesService& entities, ecs::Entity groupBlock) {
  ecs::Registry& registry = entities.registry;
  if (!registry.allOf<Group>(groupBlock)) return;
  deselect(registry, groupBlock);
  std::vector<ecs::Entity> children;
  DesignBlockUtils::collectChildren(groupBlock, entities, false, false, children);
  // A group without children keeps nothing selected.
  if (!children.empty()) select(registry, children.front());
}

// A block without an ancestor keeps its selection, since the check comes before the deselect.
void exitGroup(entities::SceneEntitiesService& entities, ecs::Entity block) {
  ecs::Registry& registry = entities.registry;
  const std::vector<ecs::Entity> groups = DesignBlockUtils::getAncestors(block, entities);
  if (groups.empty()) return;
  deselect(registry, block);
  select(registry, groups.front());
}

// The early return keeps PreviouslySelectedTag off blocks that were not selected.
void deselect(ecs::Registry& registry, ecs::Entity block) {
  if (!registry.allOf<selection::SelectedTag>(block)) return;
  registry.remove<selection::SelectedTag>(block);
  registry.getOrEmplace<selection::PreviouslySelectedTag>(block);
}

void deselectAll(entities::SceneEntitiesService& entities) {
  ecs::Registry& registry = entities.registry;
  // Collected first, because deselect removes the tag from the very storage being walked.
  std::vector<ecs::Entity> selected;
  if (const auto* storage = registry.findStorage<selection::SelectedTag>()) {
    for (ecs::Entity e : *storage) selected.push_back(e);
  }
  for (ecs::Entity e : selected) deselect(registry, e);
}

}  // namespace qor::designblocks::DesignBlockActions
