// What the page system and the page-title system keep between passes so
// that a pass over an unchanged block tree does not search the whole tree:
//
//   - the roots of the block tree (blocks with children and without a
//     parent), found again only after a parent or child link changed;
//   - `treeChanges`: raised by every change of a parent or child link (and
//     by connecting), so that what was derived from the tree (a culled
//     page's children) is kept while it stays;
//     the blocks of those changes are kept while they are few;
//   - `pageMarkChanges`: raised by every change of a block's page, page mark
//     or page-decoration mark, so that a pass that finds it and the tree as
//     the last pass left them has nothing to hand down;
//   - `titlesToCheck`: set by tree changes, by a block's kind being set and
//     by a title edit ending, the only ways a title block can lose its
//     edit, where they can (a list of children made empty, a parent link of
//     a block that is neither a page nor an edited title's block, a kind
//     other than that of an edited title's block cannot); the page-title
//     system clears it once it has looked.
//
// A service, so that the service registry disconnects it (reset) before the
// scene registry goes. Until it is connected, and after disconnect(), every
// question is answered as after a change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/service.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/signal.h"

namespace qor::ecs {
class Registry;
}

namespace qor::editor {

// The roots of the block tree, by a search of every child list, in the
// order of the registry's child lists.
std::vector<ecs::Entity> findTreeRoots(ecs::Registry& registry);

class PageTreeWatch final : public core::Service<PageTreeWatch> {
 public:
  PageTreeWatch() = default;
  PageTreeWatch(const PageTreeWatch&) = delete;
  PageTreeWatch& operator=(const PageTreeWatch&) = delete;
  ~PageTreeWatch() override;
  void reset() override { disconnect(); }

  // Listens to the registry's signals. Connecting to another registry
  // disconnects from the first and forgets what was kept.
  void connect(ecs::Registry& registry);
  void disconnect();
  bool connectedTo(const ecs::Registry& registry) const { return registry_ == &registry; }

  // The tree's roots in the order of the registry's child lists; only valid
  // while connected.
  const std::vector<ecs::Entity>& roots();

  std::uint64_t treeChanges = 1;
  std::uint64_t pageMarkChanges = 1;
  bool titlesToCheck = true;
  // The blocks whose parent or child links changed since the page system
  // last took them, while they are few: that system walks again only the
  // pages they hang below. `manyTreeChanges` tells of more, and of changes
  // not seen (before connecting).
  static constexpr std::size_t kMostTreeChanges = 64;
  std::vector<ecs::Entity> treeChangedBlocks;
  bool manyTreeChanges = true;
  // Alike for the changes of pages and marks.
  std::vector<ecs::Entity> pageMarkedBlocks;
  bool manyPageMarks = true;
  // Alike for `titlesToCheck`: the blocks those changes named (a page, or a
  // block right below the page whose titles to check), or every page's
  // titles (`manyTitles`).
  std::vector<ecs::Entity> titleBlocks;
  bool manyTitles = true;

  // A parent link changed: titles to check where the block is a page or
  // an edited title's block (a page's list of children that changed is
  // told of by its own change).
  void parentChanged(ecs::Registry& registry, ecs::Entity entity);
  // A list of children changed: titles to check but where the list is a
  // new empty one (as the block walk gives every block it reaches).
  void childrenChanged(ecs::Registry& registry, ecs::Entity entity);
  void treeChanged(ecs::Entity entity) {
    ++treeChanges;
    if (manyTreeChanges) return;
    if (treeChangedBlocks.size() < kMostTreeChanges) {
      treeChangedBlocks.push_back(entity);
    } else {
      manyTreeChanges = true;
    }
  }
  void pageMarkChanged(ecs::Registry& /*registry*/, ecs::Entity entity) {
    ++pageMarkChanges;
    if (manyPageMarks) return;
    if (pageMarkedBlocks.size() < kMostTreeChanges) {
      pageMarkedBlocks.push_back(entity);
    } else {
      manyPageMarks = true;
    }
  }
  void titleMayChange(ecs::Registry& /*registry*/, ecs::Entity entity) { noteTitle(entity); }
  // A kind given: only that of an edited title's block leaves one.
  void kindGiven(ecs::Registry& registry, ecs::Entity entity);
  void noteTitle(ecs::Entity entity) {
    const bool first = !titlesToCheck;
    titlesToCheck = true;
    if (manyTitles) return;
    if (first) titleBlocks.clear();
    if (titleBlocks.size() < kMostTreeChanges) {
      titleBlocks.push_back(entity);
    } else {
      manyTitles = true;
    }
  }

 private:
  ecs::Registry* registry_ = nullptr;
  std::vector<ecs::ScopedConnection> connections_;
  std::vector<ecs::Entity> roots_;
  std::uint64_t rootsAt_ = 0;
};

}  // namespace qor::editor
