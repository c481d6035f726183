// Whether a page's duration, computed from its children's spans (or from its
// duration source), can have changed since the page last computed it: the
// scene registry's signals of everything the computation reads (lists of
// children, durations, time offsets, the generated-block mark,
// duration-source tags and the page references that tie sources to their
// page) count changes, and a page remembers the count at which it
// computed. So a pass in which nothing of that changed does not search a
// page's children again.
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

class PageDurationTracker final : public core::Service<PageDurationTracker> {
 public:
  PageDurationTracker() = default;
  PageDurationTracker(const PageDurationTracker&) = delete;
  PageDurationTracker& operator=(const PageDurationTracker&) = delete;
  ~PageDurationTracker() override;
  // Disconnects before the registry goes.
  void reset() override { disconnect(); }

  // Listens to the registry's signals; connecting to another registry
  // disconnects from the first and forgets every page.
  void connect(ecs::Registry& registry);
  void disconnect() { stamps_.disconnect(); }

  // True when `page` computed its duration after the last change of what
  // the computation reads; false for a page that never did and while not
  // connected.
  bool upToDate(ecs::Entity page) const { return stamps_.upToDate(page); }
  // The page computed its duration just now.
  void computed(ecs::Entity page) { stamps_.stamp(page); }

  void record(ecs::Registry& /*registry*/, ecs::Entity /*entity*/) { stamps_.changed(); }
  // A page reference counts only on a duration source.
  void recordSourcePage(ecs::Registry& registry, ecs::Entity entity);

 private:
  PageChangeStamps stamps_;
};

}  // namespace qor::designblocks
