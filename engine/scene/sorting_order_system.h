// The drawing order of every scene's blocks, written once per update pass
// into their GlobalSortingOrder: within a scene 0, 1, 2, ... in visiting
// order, a parent before its descendants, children in their Children order
// with the always-on-bottom ones right after the parent and the
// always-on-top ones deferred behind everything else of the scene. While
// viewport culling is on, a page out of view is numbered but its blocks are
// not (they keep their last numbers). The scene entities service's
// systemUpdateActive is set while a pass numbers. With a
// SortingOrderChangeTracker, a pass after which nothing the order depends
// on changed (nor the pages in view) numbers nothing, and one after changes
// it can tell by page numbers only those pages again, in the same order
// but not always the same numbers (sorting_order_pages.h).
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/entities/system.h"

namespace qor::scene {

class SortingOrderSystem final : public entities::System<SortingOrderSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

}  // namespace qor::scene
