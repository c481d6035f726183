// Whether a page's number among its sibling pages can have changed since
// the pages were last numbered: the scene registry's signals of the lists
// of children, of the parent links and of the page marks count changes,
// each noted against the list it touches, and each numbered page
// remembers the count at which it was numbered. So a pass in which its
// parent's list did not change does not walk a parent's pages again, and
// a change of one page's own children (its title, its decorations) leaves
// the numbers of its siblings alone.
//
// A service, so that the service registry disconnects it (reset) before
// the scene registry goes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/service.h"
#include "engine/designblocks/blocks/design/page_change_stamps.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/signal.h"

namespace qor::ecs {
class Registry;
}

namespace qor::designblocks {

class PageNumberTracker final : public core::Service<PageNumberTracker> {
 public:
  PageNumberTracker() = default;
  PageNumberTracker(const PageNumberTracker&) = delete;
  PageNumberTracker& operator=(const PageNumberTracker&) = delete;
  ~PageNumberTracker() override;
  // Disconnects before the registry goes.
  void reset() override { disconnect(); }

  // Listens to the registry's signals; connecting to another registry
  // disconnects from the first and forgets every page.
  void connect(ecs::Registry& registry);
  void disconnect() {
    stamps_.disconnect();
    lists_.clear();
  }

  // True when `page` was numbered after the last change of the list of
  // children of `parent` and of the parent links and page marks of the
  // blocks in it; false for a page never numbered and while not connected.
  bool upToDate(ecs::Entity page, ecs::Entity parent) const {
    return stamps_.stampedSince(page, listChangedAt(parent));
  }
  // The page was numbered just now.
  void numbered(ecs::Entity page) { stamps_.stamp(page); }

  // A list of children changed.
  void recordList(ecs::Registry& registry, ecs::Entity parent);
  // A block's parent link or page mark changed: the list of its parent
  // (the new one; the one it leaves, while it goes) counts as changed.
  void recordMember(ecs::Registry& registry, ecs::Entity block);

 private:
  struct ListChange {
    ecs::Entity parent = ecs::nullEntity;
    std::uint64_t changes = 0;
  };
  void markList(ecs::Entity parent);
  // The count at the last change of the parent's list; 0 when it has not
  // changed since connecting.
  std::uint64_t listChangedAt(ecs::Entity parent) const {
    const std::uint32_t index = ecs::entityIndex(parent);
    return index < lists_.size() && lists_[index].parent == parent ? lists_[index].changes : 0;
  }

  PageChangeStamps stamps_;
  std::vector<ListChange> lists_;
};

}  // namespace qor::designblocks
