#include "engine/serialize/document_hierarchy.h"

#include <algorithm>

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

void ForestCheck::requireAcyclic() const {
  // 0 unvisited, 1 on the current walk, 2 known to end at a root.
  std::unordered_map<std::uint32_t, int> state;
  for (const auto& [start, unused] : parentOf_) {
    std::vector<std::uint32_t> walk;
    std::uint32_t node = start;
    while (true) {
      int& s = state[node];
      if (s == 2) break;
      if (s == 1) fail(fmt::format("the hierarchy has a cycle through block {}", node));
      s = 1;
      walk.push_back(node);
      const auto up = parentOf_.find(node);
      if (up == parentOf_.end()) break;
      node = up->second;
      if (walk.size() > kMaxHierarchyDepth) fail("the hierarchy is too deep");
    }
    for (const std::uint32_t n : walk) state[n] = 2;
  }
}

HierarchyRecord readHierarchy(const JsonValue& value, ForestCheck& forest) {
  if (!value.IsObject()) failWrongType("hierarchy");
  HierarchyRecord record;
  record.root = idOf(required(value, "root"), "root");
  const JsonValue& children = required(value, "children");
  if (!children.IsArray()) failWrongType("children");
  std::unordered_set<std::uint32_t> seen;
  for (const JsonValue& entry : children.GetArray()) {
    if (!entry.IsObject()) failWrongType("children");
    const std::uint32_t parent = idOf(required(entry, "key"), "key");
    const JsonValue& list = required(entry, "value");
    if (!list.IsArray()) failWrongType("value");
    if (!seen.insert(parent).second) continue;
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
  if (!list.empty() && registry.allOf<designblocks::LegacySortingOrder>(list.front())) {
    std::stable_sort(list.begin(), list.end(), [&](Entity a, Entity b) {
      const auto* oa = registry.tryGet<designblocks::LegacySortingOrder>(a);
      const auto* ob = registry.tryGet<designblocks::LegacySortingOrder>(b);
      return (oa ? oa->value : 0) < (ob ? ob->value : 0);
    });
  }
  for (const Entity child : list) registry.emplaceOrReplace<scene::Parent>(child, scene::Parent{parent});
  registry.emplaceOrReplace<scene::Children>(parent, scene::Children{std::move(list)});
}

void applyHierarchy(ecs::Registry& registry, const HierarchyRecord& hierarchy,
                    const std::unordered_map<std::uint32_t, Entity>& byId) {
  for (const auto& [parent, list] : hierarchy.children) {
    std::vector<Entity> children;
    for (const std::uint32_t id : list) children.push_back(byId.at(id));
    applyChildren(registry, byId.at(parent), std::move(children));
  }
}

}  // namespace qor::editor::sceneio
