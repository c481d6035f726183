/*
 * Feeds the signals of six component types into the one count in stamps_, so a change on any
 * entity makes each page stamped before it out of date, not just the page concerned.
 */
#include "engine/designblocks/blocks/design/page_duration_tracker.h"

#include "engine/ecs/change_listening.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

PageDurationTracker::~PageDurationTracker() { disconnect(); }

void PageDurationTracker::connect(ecs::Registry& registry) {
  // A repeated call with the same registry ends here, so no handler is connected twice and the
  // stamps stay valid.
  if (!stamps_.startConnecting(registry)) return;
  std::vector<ecs::ScopedConnection>& connections = stamps_.connections();
  ecs::listenToChanges<scene::Children, &PageDurationTracker::record>(registry, *this, connections);
  ecs::listenToChanges<Duration, &PageDurationTracker::record>(registry, *this, connections);
  ecs::listenToChanges<TimeOffset, &PageDurationTracker::record>(registry, *this, connections);
  ecs::listenToChanges<GeneratedDesignBlockTag, &PageDurationTracker::record>(registry, *this, connections);
  ecs::listenToChanges<PageDurationSourceTag, &PageDurationTracker::record>(registry, *this, connections);
  ecs::listenToChanges<PageRef, &PageDurationTracker::recordSourcePage>(registry, *this, connections);
}

void PageDurationTracker::recordSourcePage(ecs::Registry& registry, ecs::Entity entity) {
  // The tag is looked up when the signal comes. A PageRef set before the entity has its tag is
  // passed over here, but adding the tag then counts through its own signal.
  if (registry.allOf<PageDurationSourceTag>(entity)) stamps_.changed();
}

}  // namespace qor::designblocks
