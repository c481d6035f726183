#include "engine/designblocks/blocks/design/page_number_tracker.h"

#include "engine/ecs/change_listening.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

PageNumberTracker::~PageNumberTracker() { disconnect(); }

void PageNumberTracker::connect(ecs::Registry& registry) {
  if (!stamps_.startConnecting(registry)) return;
  std::vector<ecs::ScopedConnection>& connections = stamps_.connections();
  ecs::listenToChanges<scene::Children, &PageNumberTracker::record>(registry, *this, connections);
  ecs::listenToChanges<scene::Parent, &PageNumberTracker::record>(registry, *this, connections);
  ecs::listenToChanges<PageTag, &PageNumberTracker::record>(registry, *this, connections);
}

}  // namespace qor::designblocks
