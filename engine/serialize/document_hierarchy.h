// The hierarchy records of documents: read from the parsed tree with the
// forest check (known blocks, one parent each that lists them once, no
// cycle, at most "documents/maxHierarchyDepth" ancestors), written as
// {"root", "children"}, and applied to the loaded blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/ecs/registry.h"
#include "engine/serialize/blocks_by_id.h"
#include "engine/serialize/document_ids.h"
#include "engine/serialize/document_json.h"

namespace qor::editor::sceneio {

// Parent per child; a child may not have two different parents nor be
// listed twice by its parent, and following parents never comes back to
// where it started.
class ForestCheck {
 public:
  explicit ForestCheck(const serialize::DocumentIds& known) : known_(known) {}

  void addEdge(std::uint32_t parent, std::uint32_t child);

  // Refuses a cycle, and a block with more than `maxAncestors` ancestors
  // (tooDeepReason).
  void requireAcyclic(std::size_t maxAncestors) const;

  // The parent of each child, moved out once the check is done.
  std::unordered_map<std::uint32_t, std::uint32_t> takeParents() { return std::move(parentOf_); }

 private:
  [[noreturn]] static void fail(std::string message);

  const serialize::DocumentIds& known_;
  std::unordered_map<std::uint32_t, std::uint32_t> parentOf_;
};

// Why a block with `ancestors` ancestors is refused where `limit` is the
// most ("documents/maxHierarchyDepth"); the block methods refuse a tree
// deeper than that with the same words.
std::string tooDeepReason(std::uint32_t block, std::size_t ancestors, std::size_t limit);

// One hierarchy record read from the document tree: the root and the child
// lists per parent, in document order (the first of two equal keys wins).
struct HierarchyRecord {
  std::uint32_t root = ecs::toIntegral(ecs::nullEntity);
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> children;
};

HierarchyRecord readHierarchy(const JsonValue& value, ForestCheck& forest);

void writeHierarchy(cereal::JSONOutputArchive& archive, Entity root,
                    const std::vector<std::pair<Entity, std::vector<Entity>>>& children);

// Sets the parent's children to `list` (sorted by a stored sibling order
// when the first child has one) and gives each child its Parent.
void applyChildren(ecs::Registry& registry, Entity parent, std::vector<Entity> list);

// Gives each parent of the hierarchy record its children.
void applyHierarchy(ecs::Registry& registry, const HierarchyRecord& hierarchy, const serialize::BlocksById& byId);

}  // namespace qor::editor::sceneio
