/*
 * Turns hierarchy records into checked child lists, writes them, and applies them to a registry.
 * Reading passes each edge to a ForestCheck, which refuses a bad one at once by throwing; cycles
 * and depth can be judged only over the full set of edges, so requireAcyclic belongs after the
 * last edge and before takeParents moves the map out. Applying then resolves document ids to
 * entities and sets the Parent and Children components together.
 */
#include "engine/serialize/document_hierarchy.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "engine/model/scene/scene_components.h"
#include "engine/serialize/scene_serializer.h"
#include "engine/serialize/serialize_components.h"
#include "engine/types/json_fields.h"

namespace qor::editor::sceneio {

using namespace types::jsonfields;

void ForestCheck::fail(std::string message) { throw cereal::Exception(std::move(message)); }

void ForestCheck::addEdge(std::uint32_t parent, std::uint32_t child) {
  if (!known_.contains(parent)) fail(fmt::format("the hierarchy names the unknown block {}", parent));
  if (!known_.contains(child)) fail(fmt::format("the hierarchy names the unknown block {}", child));
  if (parent == child) fail(fmt::format("block {} is its own child", child));
  // One lookup per edge: a child met again, under another parent or under
  // the same one, is refused where it is met.
  const auto [it, inserted] = parentOf_.emplace(child, parent);
  if (inserted) return;
  if (it->second != parent) fail(fmt::format("block {} has two parents", child));
  fail(fmt::format("block {} is listed more than once among the children of block {}", child, parent));
}

// Climbs from each child towards its root, stopping early at a block whose count is known, then
// walks back down numbering the blocks. With 3 under 2 under 1, a start at 2 gives block 1 the
// count 0 and block 2 the count 1; the later start at 3 meets block 2 and gets 2 at once. The work
// thus grows with the number of blocks, not with blocks times depth.
void ForestCheck::requireAcyclic(std::size_t maxAncestors) const {
  // The ancestors of each block met, kOnWalk while the block is on the walk
  // that met it: each block is climbed past once.
  constexpr std::size_t kOnWalk = std::numeric_limits<std::size_t>::max();
  std::unordered_map<std::uint32_t, std::size_t> ancestors;
  ancestors.reserve(parentOf_.size());
  std::vector<std::uint32_t> walk;
  for (const auto& [start, unused] : parentOf_) {
    walk.clear();
    std::uint32_t node = start;
    // The ancestors of the last block of the walk.
    std::size_t above = 0;
    while (true) {
      const auto [known, inserted] = ancestors.try_emplace(node, kOnWalk);
      if (!inserted) {
        // Each finished walk replaces its marks with real counts, so a mark still standing belongs
        // to this walk and the climb has come back to it.
        if (known->second == kOnWalk) fail(fmt::format("the hierarchy has a cycle through block {}", node));
        above = known->second + 1;
        break;
      }
      walk.push_back(node);
      const auto up = parentOf_.find(node);
      // A block without a parent is a root; `above` is still 0, which is its own count.
      if (up == parentOf_.end()) break;
      node = up->second;
    }
    // The walk runs from child to ancestor, so going backwards numbers the topmost block first and
    // adds one per level.
    for (std::size_t i = walk.size(); i > 0; --i, ++above) {
      // A count equal to the limit passes: with a limit of 2, the chain 1, 2, 3 is accepted and a
      // block under 3 is refused.
      if (above > maxAncestors) fail(tooDeepReason(walk[i - 1], above, maxAncestors));
      ancestors[walk[i - 1]] = above;
    }
  }
}

std::string tooDeepReason(std::uint32_t block, std::size_t ancestors, std::size_t limit) {
  return fmt::format("block {} has {} ancestors, more than the limit of {} set by \"documents/maxHierarchyDepth\"", block,
                     ancestors, limit);
}

HierarchyRecord readHierarchy(const JsonValue& value, ForestCheck& forest) {
  if (!value.IsObject()) failWrongType("hierarchy");
  HierarchyRecord record;
  record.root = idOf(required(value, "root"), "root");
  const JsonValue& children = required(value, "children");
  if (!children.IsArray()) failWrongType("children");
  // A record per block of the document, mostly: one table of the parents
  // met, no node per parent.
  serialize::DocumentIds seen;
  seen.reserve(children.Size());
  record.children.reserve(children.Size());
  for (const JsonValue& entry : children.GetArray()) {
    if (!entry.IsObject()) failWrongType("children");
    const std::uint32_t parent = idOf(required(entry, "key"), "key");
    const JsonValue& list = required(entry, "value");
    if (!list.IsArray()) failWrongType("value");
    // A repeated key is skipped before its list is read, so its edges never reach the forest check
    // and cannot clash with those of the first.
    if (!seen.insert(parent)) continue;
    std::vector<std::uint32_t> ids;
    ids.reserve(list.Size());
    for (const JsonValue& child : list.GetArray()) {
      const std::uint32_t id = idOf(child, "value");
      forest.addEdge(parent, id);
      ids.push_back(id);
    }
    record.children.emplace_back(parent, std::move(ids));
  }
  return record;
}

void writeHierarchy(cereal::JSONOutputArchive& archive, Entity root,
                    const std::vector<std::pair<Entity, std::vector<Entity>>>& children) {
  writeUint(archive, "root", ecs::toIntegral(root));
  writeArray(archive, "children", [&] {
    for (const auto& [parent, list] : children) {
      writeElement(archive, [&] {
        writeUint(archive, "key", ecs::toIntegral(parent));
        writeIdArray(archive, "value", list);
      });
    }
  });
}

void applyChildren(ecs::Registry& registry, Entity parent, std::vector<Entity> list) {
  // The first child alone decides whether to sort. A sibling without a stored order counts as 0,
  // and the stable sort keeps the listed order among equals.
  if (!list.empty() && registry.allOf<designblocks::LegacySortingOrder>(list.front())) {
    std::stable_sort(list.begin(), list.end(), [&](Entity a, Entity b) {
      const auto* oa = registry.tryGet<designblocks::LegacySortingOrder>(a);
      const auto* ob = registry.tryGet<designblocks::LegacySortingOrder>(b);
      return (oa ? oa->value : 0) < (ob ? ob->value : 0);
    });
  }
  // Has to come before the next line, which moves the list away.
  for (const Entity child : list) registry.emplaceOrReplace<scene::Parent>(child, scene::Parent{parent});
  registry.emplaceOrReplace<scene::Children>(parent, scene::Children{std::move(list)});
}

// Expects a record that passed the checks, since ids are resolved with at() and no test of their
// own.
void applyHierarchy(ecs::Registry& registry, const HierarchyRecord& hierarchy, const serialize::BlocksById& byId) {
  for (const auto& [parent, list] : hierarchy.children) {
    std::vector<Entity> children;
    children.reserve(list.size());
    for (const std::uint32_t id : list) children.push_back(byId.at(id));
    applyChildren(registry, byId.at(parent), std::move(children));
  }
}

}  // namespace qor::editor::sceneio
