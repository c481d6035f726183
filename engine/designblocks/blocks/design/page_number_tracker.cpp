#include "engine/designblocks/blocks/design/page_number_tracker.h"

#include <algorithm>
#include <cstddef>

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
  ++changes_;
}

bool PageNumberTracker::upToDate(ecs::Entity page) const {
  if (registry_ == nullptr) return false;
  const std::uint32_t index = ecs::entityIndex(page);
  return index < stamps_.size() && stamps_[index].page == page && stamps_[index].changes == changes_;
}

void PageNumberTracker::numbered(ecs::Entity page) {
  if (registry_ == nullptr) return;
  const std::uint32_t index = ecs::entityIndex(page);
  if (index >= stamps_.size()) stamps_.resize(std::max<std::size_t>(index + 1, stamps_.size() * 2));
  stamps_[index] = Stamp{page, changes_};
}

}  // namespace qor::designblocks
