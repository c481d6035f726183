// Parents, child order and stacking order.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/designblocks/design_block_actions.h"
#include "engine/designblocks/design_block_utils.h"
#include "engine/layout/layout_components.h"
#include "engine/scene/scene_components.h"
#include "engine/shells/components_block_kinds.h"
#include "engine/designblocks/more_block_props.h"

namespace qor::designblocks::DesignBlockActions {

namespace {

using ecs::Registry;

// Removes every occurrence of `e` and keeps the order of the rest; a list without `e` stays as it
// is.
void eraseAll(std::vector<Entity>& list, Entity e) { list.erase(std::remove(list.begin(), list.end(), e), list.end()); }

// Whether `candidate` is `block` or lies below it, following Parent links up
// from `candidate`. The walk is bounded, so a broken chain cannot loop.
bool isSelfOrDescendant(const Registry& reg, Entity candidate, Entity block) {
  Entity current = candidate;
  // A chain without a loop holds at most alive() entities, so alive() + 1 steps reach its root
  // before the count runs out.
  for (std::size_t steps = reg.alive() + 1; steps > 0; --steps) {
    if (current == block) return true;
    const auto* parent = reg.tryGet<scene::Parent>(current);
    if (parent == nullptr) return false;
    current = parent->value;
  }
  // The steps ran out, so the Parent links form a loop. Answering true makes addToParent refuse
  // the move.
  return true;
}

// A track is judged by its first child alone: one that starts with an Audio block counts as audio
// whatever follows, and an empty track does not.
bool isAudioLike(const Registry& reg, Entity block) {
  if (reg.allOf<Audio>(block)) return true;
  if (!reg.allOf<Track>(block)) return false;
  const auto* children = reg.tryGet<scene::Children>(block);
  return children != nullptr && !children->value.empty() && reg.allOf<Audio>(children->value.front());
}

bool isGenerated(const Registry& reg, Entity block) { return reg.allOf<GeneratedDesignBlockTag>(block); }

// Moves the element at `from` to `to`, shifting the ones between.
void moveWithin(std::vector<Entity>& list, std::size_t from, std::size_t to) {
  if (from == to) return;
  const Entity e = list[from];
  // `to` is the index in the finished list, whichever way the element moves. In [A, B, C, D],
  // moving 1 to 3 gives [A, C, D, B] and moving 3 to 1 gives [A, D, B, C]. Both indices must be
  // below the size.
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), e);
}

enum class Direction { Front, Back };

// The first step of every stacking operation: a block inside a track that
// has a parent leaves the track for the track's parent, keeping its start
// time, directly below (front) or above (back) the track.
void leaveTrack(SceneEntitiesService& entities, Entity block, Direction direction) {
  auto& reg = entities.registry;
  const auto* parent = reg.tryGet<scene::Parent>(block);
  if (parent == nullptr) return;
  // Copied out because addToParent removes the block's Parent component, after which `parent` must
  // not be read.
  const Entity track = parent->value;
  if (!reg.valid(track) || !reg.allOf<Track>(track)) return;
  const auto* trackParent = reg.tryGet<scene::Parent>(track);
  if (trackParent == nullptr) return;
  const Entity target = trackParent->value;
  Entity moving = block;
  liftTimeOffset(entities, moving, track);
  if (!addToParent(entities, block, target).hasValue()) return;
  // addToParent has put the block last, so it does not shift the track's index. From [X, T, Y, B]
  // with track T at 1, Front inserts B at 1 for [X, B, T, Y] and Back at 2 for [X, T, B, Y].
  const int trackIndex = getIndexInParent(entities, track);
  insertChild(entities, block, direction == Direction::Front ? trackIndex : trackIndex + 1, false);
}

// The children list of the block's parent, or null when it has no parent.
std::vector<Entity>* siblingsOf(Registry& reg, Entity block, Entity& parentOut) {
  // The result points into the parent's component, so callers reorder the stored list in place and
  // patch the component afterwards.
  const auto* parent = reg.tryGet<scene::Parent>(block);
  if (parent == nullptr) return nullptr;
  parentOut = parent->value;
  auto* children = reg.tryGet<scene::Children>(parentOut);
  return children != nullptr ? &children->value : nullptr;
}

// Tells which siblings a single step passes over without counting. Bringing A forward in [A, G, B]
// with G generated skips G and gives [G, B, A]. The generated test comes first, so
// haveSameStackingClass, which reads CommonDesignBlockProps from both blocks, is not reached for a
// generated sibling.
bool skippedByStep(const SceneEntitiesService& entities, Entity block, Entity other) {
  const auto& reg = entities.registry;
  if (isGenerated(reg, other)) return true;
  if (!haveSameStackingClass(entities, block, other)) return true;
  const auto* children = reg.tryGet<scene::Children>(other);
  if (children != nullptr && children->value.empty() && reg.anyOf<Track, Group>(other)) return true;
  return false;
}

}  // namespace

// Detaches the block from its parent in both directions, the parent's list and the block's own
// link. Only the block's own references are dropped here; those of its descendants are not
// touched.
void removeSceneReferences(SceneEntitiesService& entities, Entity block) {
  auto& reg = entities.registry;
  reg.remove<scene::SceneRef>(block);
  reg.remove<PageRef>(block);
  if (const auto* parent = reg.tryGet<scene::Parent>(block)) {
    const Entity p = parent->value;
    if (reg.valid(p) && reg.allOf<scene::Children>(p)) {
      reg.patch<scene::Children>(p, [block](scene::Children& children) { eraseAll(children.value, block); });
    }
    reg.remove<scene::Parent>(block);
  }
  if (reg.allOf<layout::Position>(block)) {
    reg.patch<layout::Position>(block, [](layout::Position& position) {
      // A left or top in design units survives the move, and one in any other unit becomes 0. With
      // right and bottom undefined and the type absolute, left and top alone place the block.
      if (position.left.unit != layout::LayoutUnit::DesignUnit) position.left = layout::LayoutValue::designUnits(0.0f);
      if (position.top.unit != layout::LayoutUnit::DesignUnit) position.top = layout::LayoutValue::designUnits(0.0f);
      position.right = layout::LayoutValue::undefined();
      position.bottom = layout::LayoutValue::undefined();
      position.type = layout::PositionType::Absolute;
    });
  }
}

// Appends the child as the last one of the parent. The loop check comes before any change, so a
// refused call leaves the hierarchy as it was. An invalid parent, such as the null entity, is no
// error: the child is just detached.
Result<void> addToParent(SceneEntitiesService& entities, Entity child, Entity parent) {
  auto& reg = entities.registry;
  if (reg.valid(parent) && isSelfOrDescendant(reg, parent, child)) {
    return Error(ErrorId::BLOCK_OPERATION_PRECONDITION_FAILED,
                 {{"reason", fmt::format("Block {} cannot become the parent of block {}: it is that block or one of "
                                         "its descendants.",
                                         ecs::toIntegral(parent), ecs::toIntegral(child))}});
  }
  // Must run before the push_back below. When the child already belongs to this parent, its old
  // entry goes first, so [A, B, C] becomes [B, C, A] when A is added again.
  removeSceneReferences(entities, child);
  if (!reg.valid(parent)) return {};
  if (!reg.allOf<scene::Children>(parent)) reg.emplace<scene::Children>(parent);
  reg.patch<scene::Children>(parent, [child](scene::Children& children) { children.value.push_back(child); });
  reg.emplaceOrReplace<scene::Parent>(child, scene::Parent{parent});

  Entity sceneEntity = ecs::nullEntity;
  // A scene is not asked for a SceneRef, it is the scene itself; other parents pass theirs on.
  // With neither, no SceneRef is written.
  if (reg.allOf<scene::SceneTag>(parent)) {
    sceneEntity = parent;
  } else if (const auto* ref = reg.tryGet<scene::SceneRef>(parent)) {
    sceneEntity = ref->value;
  }
  if (sceneEntity != ecs::nullEntity) {
    // The walk starts at the parent, so the child's whole subtree is covered, and its siblings are
    // rewritten with the same scene. An entity visited with a null parent is left alone.
    DesignBlockUtils::visitHierarchy(entities, parent, [&](Entity visitedParent, Entity visited) {
      if (visitedParent != ecs::nullEntity) reg.emplaceOrReplace<scene::SceneRef>(visited, scene::SceneRef{sceneEntity});
    });
  }

  // The page of the parent: the parent itself, or the first page reference
  // or page met on the way up.
  bool hasPage = false;
  // Found or not is kept in `hasPage`, apart from the entity, so a PageRef that is met ends the
  // search whatever value it holds.
  Entity page = ecs::nullEntity;
  if (reg.allOf<Page>(parent)) {
    hasPage = true;
    page = parent;
  } else {
    Entity current = parent;
    for (std::size_t steps = reg.alive() + 1; steps > 0; --steps) {
      if (const auto* ref = reg.tryGet<PageRef>(current)) {
        hasPage = true;
        page = ref->value;
        break;
      }
      const auto* up = reg.tryGet<scene::Parent>(current);
      if (up == nullptr) break;
      current = up->value;
      // Tested before the next turn reads a PageRef, so an ancestor that is a page wins over its
      // own reference. For a group without a PageRef inside page P, the first turn steps up to P
      // and stops here.
      if (reg.allOf<Page>(current)) {
        hasPage = true;
        page = current;
        break;
      }
    }
  }
  // Without a page above, old references are removed, so a subtree moved off a page does not keep
  // pointing at it.
  DesignBlockUtils::visitHierarchy(entities, parent, [&](Entity /*visitedParent*/, Entity visited) {
    if (hasPage) {
      reg.emplaceOrReplace<PageRef>(visited, PageRef{page});
    } else {
      reg.remove<PageRef>(visited);
    }
  });

  // These two come after the walks, which have just given the child its parent's scene and page. A
  // scene or page must refer to itself instead.
  if (reg.allOf<scene::SceneTag>(child)) reg.emplaceOrReplace<scene::SceneRef>(child, scene::SceneRef{child});
  if (reg.allOf<Page>(child)) reg.emplaceOrReplace<PageRef>(child, PageRef{child});
  return {};
}

// Reorders a child within the parent it already has; it does not attach it, and a child without a
// parent is ignored. `index` is the wanted place in the finished list, and with `skipGenerated` it
// counts only the siblings that are not generated.
void insertChild(SceneEntitiesService& entities, Entity child, int index, bool skipGenerated) {
  auto& reg = entities.registry;
  const auto* parent = reg.tryGet<scene::Parent>(child);
  if (parent == nullptr) return;
  const Entity p = parent->value;
  auto* children = reg.tryGet<scene::Children>(p);
  if (children == nullptr) return;
  const std::vector<Entity>& list = children->value;
  long long wanted = index;
  if (skipGenerated && wanted >= 0 && !list.empty()) {
    // Each generated entry met pushes the target one further. For index 1 in [G, A, H, B] with G
    // and H generated, `wanted` goes to 2 at G and 3 at H, and the loop stops at B. The increment
    // precedes the test, so a generated entry exactly at the target is passed too.
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (isGenerated(reg, list[i])) ++wanted;
      if (static_cast<long long>(i) >= wanted) break;
    }
  }
  // Clamped to the list, which still counts the child.
  const long long last = static_cast<long long>(list.size()) - 1;
  // The outer max is applied last, so a negative index and an empty list, whose `last` is -1, both
  // give 0.
  const long long position = std::max<long long>(0, std::min<long long>(wanted, last));
  reg.patch<scene::Children>(p, [child, position](scene::Children& c) {
    eraseAll(c.value, child);
    // Limited again because eraseAll may take out more than one entry, leaving the list shorter
    // than `position` assumed.
    const auto at = std::min<std::size_t>(static_cast<std::size_t>(position), c.value.size());
    c.value.insert(c.value.begin() + static_cast<std::ptrdiff_t>(at), child);
  });
}

// Gives -1 without a parent, without a children list or when the list lacks the block. Generated
// siblings are counted, so the result fits insertChild only with `skipGenerated` false.
int getIndexInParent(const SceneEntitiesService& entities, Entity block) {
  const auto& reg = entities.registry;
  const auto* parent = reg.tryGet<scene::Parent>(block);
  if (parent == nullptr) return -1;
  const auto* children = reg.tryGet<scene::Children>(parent->value);
  if (children == nullptr) return -1;
  const auto found = std::find(children->value.begin(), children->value.end(), block);
  return found == children->value.end() ? -1 : static_cast<int>(found - children->value.begin());
}

// Turns a start time relative to `oldParent` into one relative to the parent above it by adding
// the two: a track at 2.5 with a block at 1 gives 3.5. A block without a Duration is not changed.
void liftTimeOffset(SceneEntitiesService& entities, Entity& block, Entity oldParent) {
  auto& reg = entities.registry;
  if (!reg.allOf<Duration>(block)) return;
  const auto* parentOffset = reg.tryGet<TimeOffset>(oldParent);
  const auto* ownOffset = reg.tryGet<TimeOffset>(block);
  // A start time that is not finite counts as 0.
  auto finiteOr0 = [](const TimeOffset* offset) {
    return offset != nullptr && std::isfinite(offset->value) ? offset->value : 0.0;
  };
  const double value = finiteOr0(parentOffset) + finiteOr0(ownOffset);
  reg.emplaceOrReplace<TimeOffset>(block, TimeOffset{value});
}

// Moves the block to the place of the topmost sibling that is not generated and is of its own
// kind, audio or not. With S audio and G generated, [A, B, S, G] becomes [B, A, S, G]. Unlike the
// single steps, this does not look at alwaysOnTop or alwaysOnBottom.
void bringToFront(SceneEntitiesService& entities, Entity block) {
  auto& reg = entities.registry;
  leaveTrack(entities, block, Direction::Front);
  Entity parent = ecs::nullEntity;
  std::vector<Entity>* list = siblingsOf(reg, block, parent);
  if (list == nullptr) return;
  const auto last = std::find(list->rbegin(), list->rend(), block);
  if (last != list->rend()) {
    // Turns the reverse iterator into a forward index: for index 1 of 4 the distance to rend() is
    // 2, less one gives 1.
    const std::size_t i = static_cast<std::size_t>(list->rend() - last) - 1;
    const bool audio = isAudioLike(reg, block);
    std::size_t target = i;
    for (std::size_t j = list->size(); j > 0; --j) {
      const Entity x = (*list)[j - 1];
      if (!isGenerated(reg, x) && isAudioLike(reg, x) == audio) {
        target = j - 1;
        break;
      }
    }
    // A generated block is not matched by the scan itself, so the target can lie below it; it then
    // stays where it is.
    if (target > i) moveWithin(*list, i, target);
  }
  // The list was edited through a plain pointer, so the component is patched once the order is
  // final, even when nothing moved.
  reg.patch<scene::Children>(parent);
}

// Mirror of bringToFront: the scan runs from the bottom and takes the first sibling of the same
// kind. With G generated and S audio, sending B back turns [G, S, A, B] into [G, S, B, A].
void sendToBack(SceneEntitiesService& entities, Entity block) {
  auto& reg = entities.registry;
  leaveTrack(entities, block, Direction::Back);
  Entity parent = ecs::nullEntity;
  std::vector<Entity>* list = siblingsOf(reg, block, parent);
  if (list == nullptr) return;
  const auto last = std::find(list->rbegin(), list->rend(), block);
  if (last != list->rend()) {
    const std::size_t i = static_cast<std::size_t>(list->rend() - last) - 1;
    const bool audio = isAudioLike(reg, block);
    std::size_t target = i;
    for (std::size_t j = 0; j < list->size(); ++j) {
      const Entity x = (*list)[j];
      if (!isGenerated(reg, x) && isAudioLike(reg, x) == audio) {
        target = j;
        break;
      }
    }
    if (target < i) moveWithin(*list, i, target);
  }
  reg.patch<scene::Children>(parent);
}

// Leaving a track puts the block just below it, so the step that follows carries it over the
// track: [T, Y] becomes [B, T, Y], then [T, B, Y]. If B was the only child, T is now empty and
// skipped, so B also passes Y.
void bringForward(SceneEntitiesService& entities, Entity block) {
  auto& reg = entities.registry;
  leaveTrack(entities, block, Direction::Front);
  Entity parent = ecs::nullEntity;
  std::vector<Entity>* list = siblingsOf(reg, block, parent);
  if (list == nullptr) return;
  const auto first = std::find(list->begin(), list->end(), block);
  if (first != list->end()) {
    const std::size_t i = static_cast<std::size_t>(first - list->begin());
    for (std::size_t j = i + 1; j < list->size(); ++j) {
      if (skippedByStep(entities, block, (*list)[j])) continue;
      moveWithin(*list, i, j);
      break;
    }
  }
  reg.patch<scene::Children>(parent);
}

// Mirror of bringForward: a block leaving its track lands just above it and then steps below, so
// [Y, T] becomes [Y, T, B] and then [Y, B, T]. With no sibling to step past, the order stays.
void sendBackward(SceneEntitiesService& entities, Entity block) {
  auto& reg = entities.registry;
  leaveTrack(entities, block, Direction::Back);
  Entity parent = ecs::nullEntity;
  std::vector<Entity>* list = siblingsOf(reg, block, parent);
  if (list == nullptr) return;
  const auto last = std::find(list->rbegin(), list->rend(), block);
  if (last != list->rend()) {
    const std::size_t i = static_cast<std::size_t>(list->rend() - last) - 1;
    // `j` is one above the index examined, which lets the unsigned counter end at 0 without
    // wrapping.
    for (std::size_t j = i; j > 0; --j) {
      if (skippedByStep(entities, block, (*list)[j - 1])) continue;
      moveWithin(*list, i, j - 1);
      break;
    }
  }
  reg.patch<scene::Children>(parent);
}

// Blocks share a class when both flags and the audio kind agree. Both must have
// CommonDesignBlockProps, as the references are taken without a check.
bool haveSameStackingClass(const SceneEntitiesService& entities, Entity a, Entity b) {
  const auto& reg = entities.registry;
  const auto& pa = reg.get<CommonDesignBlockProps>(a);
  const auto& pb = reg.get<CommonDesignBlockProps>(b);
  return pa.alwaysOnTop == pb.alwaysOnTop && pa.alwaysOnBottom == pb.alwaysOnBottom &&
         isAudioLike(reg, a) == isAudioLike(reg, b);
}

}  // namespace qor::designblocks::DesignBlockActions
