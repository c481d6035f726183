// Whether a page's number among its sibling pages can have changed since
// the pages were last numbered: the scene registry's signals of the lists
// of children and of the page marks count changes, and each numbered page
// remembers the count at which it was numbered. So a pass in which no list
// of children changed does not walk a parent's pages again.
//
// A service, so that the service registry disconnects it (reset) before
// the scene registry goes.
#pragma once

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
  void disconnect() { stamps_.disconnect(); }

  // True when `page` was numbered after the last change of a list of
  // children or of the page marks; false for a page never numbered and
  // while not connected.
  bool upToDate(ecs::Entity page) const { return stamps_.upToDate(page); }
  // The page was numbered just now.
  void numbered(ecs::Entity page) { stamps_.stamp(page); }

  void record(ecs::Registry& /*registry*/, ecs::Entity /*entity*/) { stamps_.changed(); }

 private:
  PageChangeStamps stamps_;
};

}  // namespace qor::designblocks
