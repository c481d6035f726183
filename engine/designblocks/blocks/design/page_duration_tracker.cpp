#include "engine/designblocks/blocks/design/page_duration_tracker.h"

#include "engine/ecs/change_listening.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

PageDurationTracker::~PageDurationTracker() { disconnect(); }

void PageDurationTracker::connect(ecs::Registry& registry) {
  if (registry_ == &registry) return;
  disconnect();
  registry_ = &registry;
  ecs::listenToChanges<scene::Children, &PageDurationTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<Duration, &PageDurationTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<TimeOffset, &PageDurationTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<GeneratedDesignBlockTag, &PageDurationTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<PageDurationSourceTag, &PageDurationTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<PageRef, &PageDurationTracker::recordSourcePage>(registry, *this, connections_);
}

void PageDurationTracker::recordSourcePage(ecs::Registry& registry, ecs::Entity entity) {
  if (registry.allOf<PageDurationSourceTag>(entity)) stamps_.changed();
}

void PageDurationTracker::disconnect() {
  connections_.clear();
  registry_ = nullptr;
  stamps_.clear();
}

bool PageDurationTracker::upToDate(ecs::Entity page) const {
  return registry_ != nullptr && stamps_.upToDate(page);
}

void PageDurationTracker::computed(ecs::Entity page) {
  if (registry_ != nullptr) stamps_.stamp(page);
}

}  // namespace qor::designblocks
