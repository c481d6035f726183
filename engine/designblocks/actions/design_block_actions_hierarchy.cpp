// Parents, child order and stacking order.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks::DesignBlockActions {

namespace {

using ecs::Registry;

void eraseAll(std::vector<Entity>& list, Entity e) { list.erase(std::remove(list.begin(), list.end(), e), list.end()); }

// Whether `candidate` is `block` or lies below it, following Parent links up
// from `candidate`. The walk is bounded, so a broken chain cannot loop.
bool isSelfOrDescendant(const Registry& reg, Entity candidate, Entity block) {
  Entity current = candidate;
  for (std::size_t steps = reg.alive() + 1; steps > 0; --steps) {
    if (current == block) return true;
    const auto* parent = std::as_const(reg).tryGet<scene::Parent>(current);
    if (parent == nullptr) return false;
    current = parent->value;
  }
  return true;
}

bool isAudioLike(const Registry& reg, Entity block) {
  if (reg.allOf<Audio>(block)) return true;
  if (!reg.allOf<Track>(block)) return false;
  const auto* children = std::as_const(reg).tryGet<scene::Children>(block);
  return children != nullptr && !children->value.empty() && reg.allOf<Audio>(children->value.front());
}

bool isGenerated(const Registry& reg, Entity block) { return reg.allOf<GeneratedDesignBlockTag>(block); }

// Moves the element at `from` to `to`, shifting the ones between.
void moveWithin(std::vector<Entity>& list, std::size_t from, std::size_t to) {
  if (from == to) return;
  const Entity e = list[from];
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(to), e);
}

enum class Direction { Front, Back };

// The first step of every stacking operation: a block inside a track that
// has a parent leaves the track for the track's parent, keeping its start
// time, directly below (front) or above (back) the track.
void leaveTrack(SceneEntitiesService& entities, Entity block, Direction direction) {
  auto& reg = entities.registry;
  const auto* parent = std::as_const(reg).tryGet<scene::Parent>(block);
  if (parent == nullptr) return;
  const Entity track = parent->value;
  if (!reg.valid(track) || !reg.allOf<Track>(track)) return;
  const auto* trackParent = std::as_const(reg).tryGet<scene::Parent>(track);
  if (trackParent == nullptr) return;
  const Entity target = trackParent->value;
  Entity moving = block;
  liftTimeOffset(entities, moving, track);
  if (!addToParent(entities, block, target).hasValue()) return;
  const int trackIndex = getIndexInParent(entities, track);
  insertChild(entities, block, direction == Direction::Front ? trackIndex : trackIndex + 1, false);
}

// The children list of the block's parent, or null when it has no parent.
std::vector<Entity>* siblingsOf(Registry& reg, Entity block, Entity& parentOut) {
  const auto* parent = std::as_const(reg).tryGet<scene::Parent>(block);
  if (parent == nullptr) return nullptr;
  parentOut = parent->value;
  auto* children = reg.tryGet<scene::Children>(parentOut);
  return children != nullptr ? &children->value : nullptr;
}

bool skippedByStep(const SceneEntitiesService& entities, Entity block, Entity other) {
  const auto& reg = entities.registry;
  if (isGenerated(reg, other)) return true;
  if (!haveSameStackingClass(entities, block, other)) return true;
  const auto* children = std::as_const(reg).tryGet<scene::Children>(other);
  if (children != nullptr && children->value.empty() && reg.anyOf<Track, Group>(other)) return true;
  return false;
}

// The index of the first entry `accept` takes: walking up from `bound`
// to the end of the list, or down from just below `bound` to its start.
enum class Scan { Up, Down };
template <typename Accept>
std::optional<std::size_t> firstAccepted(const std::vector<Entity>& list, Scan scan, std::size_t bound,
                                         Accept accept) {
  if (scan == Scan::Up) {
    for (std::size_t j = bound; j < list.size(); ++j) {
      if (accept(list[j])) return j;
    }
  } else {
    for (std::size_t j = bound; j > 0; --j) {
      if (accept(list[j - 1])) return j - 1;
    }
  }
  return std::nullopt;
}

// The siblings to front and to back stop at: the topmost (bottommost)
// non-generated one of the same audio or visual kind.
auto sameLayerKind(const Registry& reg, Entity block) {
  return [&reg, audio = isAudioLike(reg, block)](Entity other) {
    return !isGenerated(reg, other) && isAudioLike(reg, other) == audio;
  };
}

// The siblings a one-step move passes to.
auto stepTarget(const SceneEntitiesService& entities, Entity block) {
  return [&entities, block](Entity other) { return !skippedByStep(entities, block, other); };
}

enum class Occurrence { First, Last };

// The frame of every stacking operation: the block leaves its track, then
// moves among its siblings (found at its first or last place in the list)
// to the index `target` picks for it, if any; the parent's Children are
// reported changed either way.
template <typename Target>
void restack(SceneEntitiesService& entities, Entity block, Direction direction, Occurrence occurrence,
             Target target) {
  auto& reg = entities.registry;
  leaveTrack(entities, block, direction);
  Entity parent = ecs::nullEntity;
  std::vector<Entity>* list = siblingsOf(reg, block, parent);
  if (list == nullptr) return;
  std::optional<std::size_t> index;
  if (occurrence == Occurrence::First) {
    const auto first = std::find(list->begin(), list->end(), block);
    if (first != list->end()) index = static_cast<std::size_t>(first - list->begin());
  } else {
    const auto last = std::find(list->rbegin(), list->rend(), block);
    if (last != list->rend()) index = static_cast<std::size_t>(list->rend() - last) - 1;
  }
  if (index) {
    if (const std::optional<std::size_t> to = target(std::as_const(*list), *index)) moveWithin(*list, *index, *to);
  }
  reg.patch<scene::Children>(parent);
}

// Sets the page reference of a block, or removes it when there is no page.
// The same reference is not written again: listeners take a written
// reference for a block that changed pages.
void setPageRef(Registry& reg, Entity block, Entity page) {
  if (page != ecs::nullEntity) {
    const auto* kept = std::as_const(reg).tryGet<PageRef>(block);
    if (kept == nullptr || kept->value != page) reg.emplaceOrReplace<PageRef>(block, PageRef{page});
  } else {
    reg.remove<PageRef>(block);
  }
}

// Gives a subtree that was just attached the scene and page references of
// its new place: those of the parent (`sceneEntity` and `page`, null for
// none) for the subtree's root, and for every block below it those of its
// own parent, a scene or page referring to itself.
void setSubtreeReferences(SceneEntitiesService& entities, Entity root, Entity sceneEntity, Entity page) {
  auto& reg = entities.registry;
  DesignBlockUtils::visitHierarchy(entities, root, [&](Entity visitedParent, Entity visited) {
    Entity sceneAbove = sceneEntity;
    Entity pageAbove = page;
    if (visited != root) {
      const auto* sceneRef = std::as_const(reg).tryGet<scene::SceneRef>(visitedParent);
      sceneAbove = sceneRef != nullptr ? sceneRef->value : ecs::nullEntity;
      const auto* pageRef = std::as_const(reg).tryGet<PageRef>(visitedParent);
      pageAbove = pageRef != nullptr ? pageRef->value : ecs::nullEntity;
    }
    if (reg.allOf<scene::SceneTag>(visited)) sceneAbove = visited;
    if (reg.allOf<Page>(visited)) pageAbove = visited;
    if (sceneAbove != ecs::nullEntity) {
      reg.emplaceOrReplace<scene::SceneRef>(visited, scene::SceneRef{sceneAbove});
    } else {
      reg.remove<scene::SceneRef>(visited);
    }
    setPageRef(reg, visited, pageAbove);
  });
}

}  // namespace

void removeSceneReferences(SceneEntitiesService& entities, Entity block) {
  auto& reg = entities.registry;
  reg.remove<scene::SceneRef>(block);
  reg.remove<PageRef>(block);
  if (const auto* parent = std::as_const(reg).tryGet<scene::Parent>(block)) {
    const Entity p = parent->value;
    if (reg.valid(p) && reg.allOf<scene::Children>(p)) {
      reg.patch<scene::Children>(p, [block](scene::Children& children) { eraseAll(children.value, block); });
    }
    reg.remove<scene::Parent>(block);
  }
  if (reg.allOf<layout::Position>(block)) {
    reg.patch<layout::Position>(block, [](layout::Position& position) {
      if (position.left.unit != layout::LayoutUnit::DesignUnit) position.left = layout::LayoutValue::designUnits(0.0f);
      if (position.top.unit != layout::LayoutUnit::DesignUnit) position.top = layout::LayoutValue::designUnits(0.0f);
      position.right = layout::LayoutValue::undefined();
      position.bottom = layout::LayoutValue::undefined();
      position.type = layout::PositionType::Absolute;
    });
  }
}

Result<void> addToParent(SceneEntitiesService& entities, Entity child, Entity parent) {
  auto& reg = entities.registry;
  if (reg.valid(parent) && isSelfOrDescendant(reg, parent, child)) {
    return Error(ErrorId::BLOCK_OPERATION_PRECONDITION_FAILED,
                 {{"reason", fmt::format("Block {} cannot become the parent of block {}: it is that block or one of "
                                         "its descendants.",
                                         ecs::toIntegral(parent), ecs::toIntegral(child))}});
  }
  removeSceneReferences(entities, child);
  if (!reg.valid(parent)) return {};
  reg.getOrEmplace<scene::Children>(parent);
  reg.patch<scene::Children>(parent, [child](scene::Children& children) { children.value.push_back(child); });
  reg.emplaceOrReplace<scene::Parent>(child, scene::Parent{parent});

  Entity sceneEntity = ecs::nullEntity;
  if (reg.allOf<scene::SceneTag>(parent)) {
    sceneEntity = parent;
  } else if (const auto* ref = std::as_const(reg).tryGet<scene::SceneRef>(parent)) {
    sceneEntity = ref->value;
  }

  // The page of the parent: the parent itself, or the first page reference
  // or page met on the way up.
  Entity page = ecs::nullEntity;
  if (reg.allOf<Page>(parent)) {
    page = parent;
  } else {
    Entity current = parent;
    for (std::size_t steps = reg.alive() + 1; steps > 0; --steps) {
      if (const auto* ref = std::as_const(reg).tryGet<PageRef>(current)) {
        page = ref->value;
        break;
      }
      const auto* up = std::as_const(reg).tryGet<scene::Parent>(current);
      if (up == nullptr) break;
      current = up->value;
      if (reg.allOf<Page>(current)) {
        page = current;
        break;
      }
    }
  }

  // The parent's own references, then those of the attached subtree, taken
  // from the parent's: nothing else of the scene changes.
  if (sceneEntity != ecs::nullEntity && !reg.allOf<RenderBlockTag>(parent) && reg.allOf<scene::Parent>(parent)) {
    reg.emplaceOrReplace<scene::SceneRef>(parent, scene::SceneRef{sceneEntity});
  }
  setPageRef(reg, parent, page);
  if (!reg.allOf<RenderBlockTag>(parent)) {
    setSubtreeReferences(entities, child, sceneEntity, page);
  } else {
    if (reg.allOf<scene::SceneTag>(child)) reg.emplaceOrReplace<scene::SceneRef>(child, scene::SceneRef{child});
    if (reg.allOf<Page>(child)) reg.emplaceOrReplace<PageRef>(child, PageRef{child});
  }
  return {};
}

void insertChild(SceneEntitiesService& entities, Entity child, int index, bool skipGenerated) {
  auto& reg = entities.registry;
  const auto* parent = std::as_const(reg).tryGet<scene::Parent>(child);
  if (parent == nullptr) return;
  const Entity p = parent->value;
  auto* children = reg.tryGet<scene::Children>(p);
  if (children == nullptr) return;
  const std::vector<Entity>& list = children->value;
  long long wanted = index;
  if (skipGenerated && wanted >= 0 && !list.empty()) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (isGenerated(reg, list[i])) ++wanted;
      if (static_cast<long long>(i) >= wanted) break;
    }
  }
  // Clamped to the list, which still counts the child.
  const long long last = static_cast<long long>(list.size()) - 1;
  const long long position = std::max<long long>(0, std::min<long long>(wanted, last));
  reg.patch<scene::Children>(p, [child, position](scene::Children& c) {
    eraseAll(c.value, child);
    const auto at = std::min<std::size_t>(static_cast<std::size_t>(position), c.value.size());
    c.value.insert(c.value.begin() + static_cast<std::ptrdiff_t>(at), child);
  });
}

int getIndexInParent(const SceneEntitiesService& entities, Entity block) {
  const auto& reg = entities.registry;
  const auto* parent = std::as_const(reg).tryGet<scene::Parent>(block);
  if (parent == nullptr) return -1;
  const auto* children = std::as_const(reg).tryGet<scene::Children>(parent->value);
  if (children == nullptr) return -1;
  const auto found = std::find(children->value.begin(), children->value.end(), block);
  return found == children->value.end() ? -1 : static_cast<int>(found - children->value.begin());
}

void liftTimeOffset(SceneEntitiesService& entities, Entity& block, Entity oldParent) {
  auto& reg = entities.registry;
  if (!reg.allOf<Duration>(block)) return;
  const auto* parentOffset = std::as_const(reg).tryGet<TimeOffset>(oldParent);
  const auto* ownOffset = std::as_const(reg).tryGet<TimeOffset>(block);
  // A start time that is not finite counts as 0.
  auto finiteOr0 = [](const TimeOffset* offset) {
    return offset != nullptr && std::isfinite(offset->value) ? offset->value : 0.0;
  };
  const double value = finiteOr0(parentOffset) + finiteOr0(ownOffset);
  reg.emplaceOrReplace<TimeOffset>(block, TimeOffset{value});
}

void bringToFront(SceneEntitiesService& entities, Entity block) {
  restack(entities, block, Direction::Front, Occurrence::Last,
          [&](const std::vector<Entity>& list, std::size_t i) -> std::optional<std::size_t> {
            const auto target = firstAccepted(list, Scan::Down, list.size(), sameLayerKind(entities.registry, block));
            return target && *target > i ? target : std::nullopt;
          });
}

void sendToBack(SceneEntitiesService& entities, Entity block) {
  restack(entities, block, Direction::Back, Occurrence::Last,
          [&](const std::vector<Entity>& list, std::size_t i) -> std::optional<std::size_t> {
            const auto target = firstAccepted(list, Scan::Up, 0, sameLayerKind(entities.registry, block));
            return target && *target < i ? target : std::nullopt;
          });
}

void bringForward(SceneEntitiesService& entities, Entity block) {
  restack(entities, block, Direction::Front, Occurrence::First,
          [&](const std::vector<Entity>& list, std::size_t i) {
            return firstAccepted(list, Scan::Up, i + 1, stepTarget(entities, block));
          });
}

void sendBackward(SceneEntitiesService& entities, Entity block) {
  restack(entities, block, Direction::Back, Occurrence::Last,
          [&](const std::vector<Entity>& list, std::size_t i) {
            return firstAccepted(list, Scan::Down, i, stepTarget(entities, block));
          });
}

bool haveSameStackingClass(const SceneEntitiesService& entities, Entity a, Entity b) {
  const auto& reg = entities.registry;
  const auto& pa = std::as_const(reg).get<CommonDesignBlockProps>(a);
  const auto& pb = std::as_const(reg).get<CommonDesignBlockProps>(b);
  return pa.alwaysOnTop == pb.alwaysOnTop && pa.alwaysOnBottom == pb.alwaysOnBottom &&
         isAudioLike(reg, a) == isAudioLike(reg, b);
}

}  // namespace qor::designblocks::DesignBlockActions
