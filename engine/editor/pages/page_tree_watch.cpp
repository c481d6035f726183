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
  if (registry_ == &registry) return;
  disconnect();
  registry_ = &registry;
  ecs::listenToChanges<scene::Parent, &PageTreeWatch::treeChanged>(registry, *this, connections_);
  ecs::listenToChanges<scene::Children, &PageTreeWatch::treeChanged>(registry, *this, connections_);
  ecs::listenToChanges<designblocks::PageRef, &PageTreeWatch::pageMarkChanged>(registry, *this, connections_);
  ecs::listenToChanges<designblocks::PageTag, &PageTreeWatch::pageMarkChanged>(registry, *this, connections_);
  ecs::listenToChanges<designblocks::PageDecorationTag, &PageTreeWatch::pageMarkChanged>(registry, *this,
                                                                                         connections_);
  connections_.emplace_back(
      registry.onConstruct<designblocks::DesignBlockKind>().connect<&PageTreeWatch::titleMayChange>(*this));
  connections_.emplace_back(
      registry.onUpdate<designblocks::DesignBlockKind>().connect<&PageTreeWatch::titleMayChange>(*this));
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
  ++treeChanges;
  ++pageMarkChanges;
  titlesToCheck = true;
  manyTreeChanges = true;
  manyPageMarks = true;
  manyTitles = true;
}

std::vector<ecs::Entity> findTreeRoots(ecs::Registry& registry) {
  std::vector<ecs::Entity> roots;
  // Most blocks have no children: the child list, read in storage order,
  // rules them out before the parent look-up does.
  const auto* parents = registry.findStorage<scene::Parent>();
  registry.storage<scene::Children>().each([&](ecs::Entity e, scene::Children& children) {
    if (!children.value.empty() && (parents == nullptr || !parents->contains(e))) roots.push_back(e);
  });
  return roots;
}

const std::vector<ecs::Entity>& PageTreeWatch::roots() {
  if (registry_ == nullptr || rootsAt_ == treeChanges) return roots_;
  roots_ = findTreeRoots(*registry_);
  rootsAt_ = treeChanges;
  return roots_;
}

}  // namespace qor::editor
