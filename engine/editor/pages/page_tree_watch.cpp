/*
 * Turns the registry's component signals into counters, flags and short lists of blocks, so that
 * later passes can tell cheaply whether they have work. The handlers only take notes; the systems
 * that read the notes do the work and clear them. Counters only rise, so a reader compares one
 * with the value it last saw. The roots are the exception: they are searched for on demand in
 * roots() and kept until the tree counter moves.
 */
#include "engine/editor/pages/page_tree_watch.h"

#include "engine/ecs/change_listening.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/scene/scene_components.h"

namespace qor::editor {

PageTreeWatch::~PageTreeWatch() { disconnect(); }

void PageTreeWatch::connect(ecs::Registry& registry) {
  // Makes it cheap to call connect on every pass, and keeps the notes gathered since the last one.
  if (registry_ == &registry) return;
  disconnect();
  registry_ = &registry;
  ecs::listenToChanges<scene::Parent, &PageTreeWatch::parentChanged>(registry, *this, connections_);
  ecs::listenToChanges<scene::Children, &PageTreeWatch::childrenChanged>(registry, *this, connections_);
  ecs::listenToChanges<designblocks::PageRef, &PageTreeWatch::pageMarkChanged>(registry, *this, connections_);
  ecs::listenToChanges<designblocks::PageTag, &PageTreeWatch::pageMarkChanged>(registry, *this, connections_);
  ecs::listenToChanges<designblocks::PageDecorationTag, &PageTreeWatch::pageMarkChanged>(registry, *this,
                                                                                         connections_);
  // Only giving or changing a kind is listened to. Losing it cannot orphan a title, since an
  // orphan is recognised by its kind.
  connections_.emplace_back(
      registry.onConstruct<designblocks::DesignBlockKind>().connect<&PageTreeWatch::kindGiven>(*this));
  connections_.emplace_back(
      registry.onUpdate<designblocks::DesignBlockKind>().connect<&PageTreeWatch::kindGiven>(*this));
  // Only the end of an edit matters here; a block that gains one is no orphan.
  connections_.emplace_back(
      registry.onDestroy<designblocks::PageTitleEditing>().connect<&PageTreeWatch::titleMayChange>(*this));
  // Everything before the connection is unknown.
  ++treeChanges;
  ++pageMarkChanges;
  titlesToCheck = true;
  manyTreeChanges = true;
  manyPageMarks = true;
  manyTitles = true;
}

void PageTreeWatch::disconnect() {
  connections_.clear();
  registry_ = nullptr;
  roots_.clear();
  // The counters are raised, not set back, so that no reader mistakes the new state for one it has
  // seen: after 9, a disconnect gives 10 and a new connection 11.
  ++treeChanges;
  ++pageMarkChanges;
  titlesToCheck = true;
  manyTreeChanges = true;
  manyPageMarks = true;
  manyTitles = true;
}

namespace {

constexpr const char* kEditedTitleKind = "pageTitle";

bool editedTitleKind(const ecs::Registry& registry, ecs::Entity block) {
  const auto* kind = registry.valid(block) ? registry.tryGet<designblocks::DesignBlockKind>(block) : nullptr;
  return kind != nullptr && kind->value == kEditedTitleKind;
}

}  // namespace

void PageTreeWatch::parentChanged(ecs::Registry& registry, ecs::Entity entity) {
  // Counted for every block, as any parent link can change the roots; only the title note is
  // limited to some blocks.
  treeChanged(entity);
  if (editedTitleKind(registry, entity) || (registry.valid(entity) && registry.allOf<designblocks::PageTag>(entity))) {
    noteTitle(entity);
  }
}

void PageTreeWatch::childrenChanged(ecs::Registry& registry, ecs::Entity entity) {
  treeChanged(entity);
  const auto* children = registry.valid(entity) ? registry.tryGet<scene::Children>(entity) : nullptr;
  // A new list with one child is noted, an empty one is not, as it holds no title to orphan. A
  // list that can no longer be read is noted to be on the safe side.
  if (children == nullptr || !children->value.empty()) noteTitle(entity);
}

void PageTreeWatch::kindGiven(ecs::Registry& registry, ecs::Entity entity) {
  if (editedTitleKind(registry, entity)) noteTitle(entity);
}

std::vector<ecs::Entity> findTreeRoots(ecs::Registry& registry) {
  std::vector<ecs::Entity> roots;
  // Most blocks have no children: the child list, read in storage order,
  // rules them out before the parent look-up does.
  const auto* parents = registry.findStorage<scene::Parent>();
  // A block with neither children nor a parent is not a root, as there is nothing below it to
  // walk.
  registry.storage<scene::Children>().each([&](ecs::Entity e, scene::Children& children) {
    if (!children.value.empty() && (parents == nullptr || !parents->contains(e))) roots.push_back(e);
  });
  return roots;
}

const std::vector<ecs::Entity>& PageTreeWatch::roots() {
  // The count starts at 1 and rootsAt_ at 0, so the first call after connecting searches. With
  // both at 5 the kept list is returned; one more link change makes 6 and the next call searches
  // again. That search overwrites the list behind references returned earlier.
  if (registry_ == nullptr || rootsAt_ == treeChanges) return roots_;
  roots_ = findTreeRoots(*registry_);
  rootsAt_ = treeChanges;
  return roots_;
}

}  // namespace qor::editor
