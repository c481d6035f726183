// Hierarchy queries and scene walks.
#include "engine/designblocks/base/design_block_utils.h"

#include <algorithm>
#include <vector>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/descendant_walk.h"
#include "engine/designblocks/base/generator_links.h"
#include "engine/ecs/entity_marks.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/types/component_values.h"

namespace qor::designblocks::DesignBlockUtils {

namespace {

bool hasHidden(const ecs::Registry& registry, Entity block) { return registry.allOf<HiddenTag>(block); }

}  // namespace

// Appends to `out` without clearing it, so results of several calls can be gathered in one list.
// The visitor's answer tells the walk whether to go below a child. A hidden child is cut with its
// whole subtree when `skipHidden` is set, while a generated child is merely left out of the list:
// a recursive call still goes below it and lists its descendants that are not generated.
void collectChildren(Entity block, const SceneEntitiesService& entities, bool recursive, bool skipHidden,
                     std::vector<Entity>& out) {
  const auto& reg = entities.registry;
  // A hidden start block yields nothing, even if its children carry no tag of their own, because
  // the tag is read per block and not inherited.
  if (skipHidden && hasHidden(reg, block)) return;
  walkDescendants(reg, block, [&](Entity child) {
    if (skipHidden && hasHidden(reg, child)) return false;
    if (!reg.allOf<GeneratedDesignBlockTag>(child)) out.push_back(child);
    return recursive;
  });
}

std::vector<Entity> getChildren(Entity block, const SceneEntitiesService& entities, bool recursive,
                                bool skipHidden) {
  std::vector<Entity> out;
  collectChildren(block, entities, recursive, skipHidden, out);
  return out;
}

// Narrower than the tag test of collectChildren: a child is left out only if this very block
// generated it. A child generated by some other block stays in the list, as does one without a
// GeneratorRelationship. Order is that of the Children component.
std::vector<Entity> getNonGeneratedChildren(Entity block, const SceneEntitiesService& entities) {
  std::vector<Entity> out;
  const auto& reg = entities.registry;
  const auto* children = std::as_const(reg).tryGet<scene::Children>(block);
  if (children == nullptr) return out;
  for (const Entity child : children->value) {
    const auto* relation = std::as_const(reg).tryGet<GeneratorRelationship>(child);
    if (relation != nullptr && relation->generator == block) continue;
    out.push_back(child);
  }
  return out;
}

namespace {

// Depth first: each generated block is followed directly by what it generated itself. Every level
// of the recursion scans all generated design blocks again, so the cost grows with their number
// times the blocks found. Skipping a hidden block also skips everything generated from it.
void appendGenerated(Entity generator, SceneEntitiesService& entities, bool recursive, bool skipHidden,
                     std::vector<Entity>& out) {
  auto& reg = entities.registry;
  // Copied first: the walk must not depend on storages changing under it.
  std::vector<Entity> candidates;
  for (const Entity g : reg.view<DesignBlockTag, GeneratorRelationship>(ecs::exclude<RenderBlockTag>)) {
    candidates.push_back(g);
  }
  for (const Entity g : candidates) {
    if (reg.get<GeneratorRelationship>(g).generator != generator) continue;
    if (skipHidden && hasHidden(reg, g)) continue;
    out.push_back(g);
    if (recursive) appendGenerated(g, entities, true, skipHidden, out);
  }
}

}  // namespace

std::vector<Entity> collectGeneratedBlocks(Entity generator, SceneEntitiesService& entities, bool recursive,
                                           bool skipHidden) {
  std::vector<Entity> out;
  if (skipHidden && hasHidden(entities.registry, generator)) return out;
  appendGenerated(generator, entities, recursive, skipHidden, out);
  return out;
}

// The order is fixed: fill, shape, effects in stack order, blur, then the in, loop and out
// animations. Handles that are null or whose entity is gone are dropped, so callers can use the
// result without testing it. Generated effects are left out; the other slots are tested for
// validity alone.
std::vector<Entity> collectRenderBlocks(Entity block, const SceneEntitiesService& entities) {
  std::vector<Entity> out;
  const auto& reg = entities.registry;
  auto addLive = [&](Entity e) {
    if (reg.valid(e)) out.push_back(e);
  };
  if (const auto* fill = std::as_const(reg).tryGet<Fill>(block)) addLive(fill->value);
  if (const auto* shape = std::as_const(reg).tryGet<DesignBlockShape>(block)) addLive(shape->value);
  if (const auto* effects = std::as_const(reg).tryGet<DesignBlockEffectsStack>(block)) {
    for (const Entity effect : effects->effects) {
      if (reg.valid(effect) && !reg.allOf<GeneratedDesignBlockTag>(effect)) out.push_back(effect);
    }
  }
  if (const auto* blur = std::as_const(reg).tryGet<Blur>(block)) addLive(blur->value);
  if (const auto* animations = std::as_const(reg).tryGet<animation::BlockAnimations>(block)) {
    addLive(animations->in);
    addLive(animations->loop);
    addLive(animations->out);
  }
  return out;
}

// Lists only the ancestors that are groups, nearest first. Other parents are stepped over without
// ending the climb: for a block in group A, in group B, on a page, the result is A, B.
std::vector<Entity> getAncestors(Entity block, const SceneEntitiesService& entities) {
  std::vector<Entity> out;
  const auto& reg = entities.registry;
  Entity current = block;
  // A tree has fewer ancestors than entities; the bound keeps a broken
  // (cyclic) chain of parents from looping.
  for (std::size_t steps = reg.alive(); steps > 0; --steps) {
    const auto* parent = std::as_const(reg).tryGet<scene::Parent>(current);
    if (parent == nullptr) break;
    current = parent->value;
    if (reg.allOf<Group>(current)) out.push_back(current);
  }
  return out;
}

// Replaces each group in place by its children, keeping the order. With G holding H and y, and H
// holding z, the list G, x becomes H, y, x and then z, y, x. An empty group simply disappears, and
// duplicates are not merged.
std::vector<Entity> expandGroups(std::vector<Entity> blocks, const SceneEntitiesService& entities) {
  const auto& reg = entities.registry;
  std::size_t pos = 0;
  // Each expansion removes a group; the bound keeps a group that contains
  // itself from expanding forever.
  std::size_t expansions = reg.alive() + 1;
  while (pos < blocks.size()) {
    const Entity block = blocks[pos];
    // Once the bound is used up, groups still in the list are kept as ordinary entries, so that
    // the loop can finish.
    if (!reg.allOf<Group>(block) || expansions == 0) {
      ++pos;
      continue;
    }
    --expansions;
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(pos));
    if (const auto* children = std::as_const(reg).tryGet<scene::Children>(block)) {
      // `pos` stays where it is after the insertion, so the first inserted child is examined next
      // and nested groups are opened too.
      blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(pos), children->value.begin(),
                    children->value.end());
    }
  }
  return blocks;
}

// In a Free layout, or without SceneProps, the pages are direct children of the scene. In other
// layouts they are looked for only in the scene's first stack child.
std::vector<Entity> getPagesOfScene(Entity scene, const SceneEntitiesService& entities) {
  std::vector<Entity> out;
  const auto& reg = entities.registry;
  Entity container = scene;
  const auto* props = std::as_const(reg).tryGet<SceneProps>(scene);
  if (props != nullptr && props->layout != types::SceneLayout::Free) {
    // Cleared so that a scene without a stack gives an empty result instead of falling back to its
    // own children.
    container = ecs::nullEntity;
    if (const auto* children = std::as_const(reg).tryGet<scene::Children>(scene)) {
      for (const Entity child : children->value) {
        const auto* type = std::as_const(reg).tryGet<DesignBlockType>(child);
        if (type != nullptr && type->key == "//velmar.qor/stack") {
          container = child;
          break;
        }
      }
    }
  }
  if (container == ecs::nullEntity) return out;
  if (const auto* children = std::as_const(reg).tryGet<scene::Children>(container)) {
    for (const Entity child : children->value) {
      if (reg.allOf<PageTag>(child)) out.push_back(child);
    }
  }
  return out;
}

namespace {

// The queue and the visited marks of a hierarchy walk, kept per thread so
// that walks reuse their memory. A walk started from inside another one's
// visitor takes fresh buffers.
struct HierarchyWalkBuffers {
  // Entries are never popped during a walk; an index moves over them, which keeps the memory for
  // the next one.
  std::vector<Entity> queue;
  ecs::EntityMarks marks;
  bool inUse = false;
};

// Breadth first below `root`, which is marked but not visited here, since visitHierarchy has
// already done that. Each child is visited before it is queued, so children its visit adds to it
// are still reached.
void walkHierarchy(const ecs::Registry& reg, Entity root,
                   const std::function<void(Entity parent, Entity entity)>& visit, HierarchyWalkBuffers& buffers) {
  std::vector<Entity>& queue = buffers.queue;
  queue.clear();
  buffers.marks.start();
  queue.push_back(root);
  buffers.marks.mark(root);
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const Entity current = queue[head];
    // Read afresh at each step: the visitor may change the list or add
    // components that move storages.
    for (std::size_t i = 0;; ++i) {
      const auto* children = std::as_const(reg).tryGet<scene::Children>(current);
      if (children == nullptr || i >= children->value.size()) break;
      const Entity child = children->value[i];
      // An entity listed under two parents is visited once, with the parent reached first; this
      // also ends a cycle.
      if (!buffers.marks.mark(child)) continue;
      visit(current, child);
      queue.push_back(child);
    }
  }
}

}  // namespace

void visitHierarchy(const SceneEntitiesService& entities, Entity root,
                    const std::function<void(Entity parent, Entity entity)>& visit) {
  const auto& reg = entities.registry;
  if (reg.allOf<RenderBlockTag>(root)) {
    visit(ecs::nullEntity, root);
    return;
  }
  const auto* rootParent = std::as_const(reg).tryGet<scene::Parent>(root);
  // The root comes first, with its real parent or null, before the shared buffers are claimed.
  visit(rootParent != nullptr ? rootParent->value : ecs::nullEntity, root);
  thread_local HierarchyWalkBuffers shared;
  if (shared.inUse) {
    HierarchyWalkBuffers own;
    walkHierarchy(reg, root, visit, own);
    return;
  }
  shared.inUse = true;
  try {
    walkHierarchy(reg, root, visit, shared);
  } catch (...) {
    // Without this reset, a visitor that throws would leave the buffers claimed, and every later
    // walk on this thread would allocate its own.
    shared.inUse = false;
    throw;
  }
  shared.inUse = false;
}

// Roots are not added for being roots; one appears in the result only if it is reached from a
// root. Children are followed first, generator links afterwards.
std::unordered_set<Entity> collectDescendants(const SceneEntitiesService& entities, const std::vector<Entity>& roots) {
  const auto& reg = entities.registry;
  std::unordered_set<Entity> collected;
  std::vector<Entity> stack;
  auto reachChildren = [&](Entity from) {
    if (const auto* children = std::as_const(reg).tryGet<scene::Children>(from)) {
      for (const Entity child : children->value) {
        // Only a first insertion is pushed, so shared children and cycles are expanded once.
        if (collected.insert(child).second) stack.push_back(child);
      }
    }
  };
  for (const Entity root : roots) reachChildren(root);
  while (!stack.empty()) {
    const Entity current = stack.back();
    stack.pop_back();
    reachChildren(current);
  }
  // The generated blocks of the roots and of everything collected, found
  // through the links each generator keeps, then theirs in turn.
  std::vector<Entity> generators(roots.begin(), roots.end());
  generators.insert(generators.end(), collected.begin(), collected.end());
  std::vector<Entity> linked;
  while (!generators.empty()) {
    const Entity generator = generators.back();
    generators.pop_back();
    // appendLinkedTo adds to the list it is given, so the previous generator's links must go
    // first.
    linked.clear();
    appendLinkedTo(reg, generator, linked);
    for (const Entity e : linked) {
      if (collected.insert(e).second) generators.push_back(e);
    }
  }
  return collected;
}

Entity findRootScene(const SceneEntitiesService& entities) {
  const auto* tags = entities.registry.findStorage<scene::RootSceneTag>();
  if (tags == nullptr || tags->size() == 0) return ecs::nullEntity;
  // With several tagged scenes, the one in the last storage position wins. The size test above
  // keeps the subtraction from wrapping.
  return tags->at(tags->size() - 1);
}

Entity findCameraOfScene(const SceneEntitiesService& entities, Entity scene) {
  const auto& reg = entities.registry;
  const auto* cameras = reg.findStorage<Camera>();
  // A null scene is refused here, as it would otherwise match a camera whose stored parent is
  // null.
  if (cameras == nullptr || scene == ecs::nullEntity) return ecs::nullEntity;
  // Runs from the last storage position, so that of several cameras directly under the scene the
  // last is returned. Counting `pos` from size down to 1 keeps the unsigned index from passing
  // below zero.
  for (std::size_t pos = cameras->size(); pos > 0; --pos) {
    const Entity camera = cameras->at(pos - 1);
    const auto* parent = std::as_const(reg).tryGet<scene::Parent>(camera);
    if (parent != nullptr && parent->value == scene) return camera;
  }
  return ecs::nullEntity;
}

}  // namespace qor::designblocks::DesignBlockUtils
