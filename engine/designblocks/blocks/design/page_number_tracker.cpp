#include "engine/designblocks/blocks/design/page_number_tracker.h"

#include "engine/ecs/change_listening.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

PageNumberTracker::~PageNumberTracker() { disconnect(); }

void PageNumberTracker::connect(ecs::Registry& registry) {
  if (registry_ == &registry) return;
  disconnect();
  registry_ = &registry;
  ecs::listenToChanges<scene::Children, &PageNumberTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<scene::Parent, &PageNumberTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<PageTag, &PageNumberTracker::record>(registry, *this, connections_);
}

void PageNumberTracker::disconnect() {
  connections_.clear();
  registry_ = nullptr;
  stamps_.clear();
}

bool PageNumberTracker::upToDate(ecs::Entity page) const {
  return registry_ != nullptr && stamps_.upToDate(page);
}

void PageNumberTracker::numbered(ecs::Entity page) {
  if (registry_ != nullptr) stamps_.stamp(page);
}

}  // namespace qor::designblocks
