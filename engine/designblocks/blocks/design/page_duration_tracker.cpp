#include "engine/designblocks/blocks/design/page_duration_tracker.h"

#include <algorithm>
#include <cstddef>

#include "engine/designblocks/blocks/design/page_block.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

namespace {

// Construct, update and destroy of T count as a change.
template <typename T>
void countChangesOf(ecs::Registry& registry, PageDurationTracker& tracker, std::vector<ecs::ScopedConnection>& out) {
  out.emplace_back(registry.onConstruct<T>().template connect<&PageDurationTracker::record>(tracker));
  out.emplace_back(registry.onUpdate<T>().template connect<&PageDurationTracker::record>(tracker));
  out.emplace_back(registry.onDestroy<T>().template connect<&PageDurationTracker::record>(tracker));
}

}  // namespace

PageDurationTracker::~PageDurationTracker() { disconnect(); }

void PageDurationTracker::connect(ecs::Registry& registry) {
  if (registry_ == &registry) return;
  disconnect();
  registry_ = &registry;
  countChangesOf<scene::Children>(registry, *this, connections_);
  countChangesOf<Duration>(registry, *this, connections_);
  countChangesOf<TimeOffset>(registry, *this, connections_);
  countChangesOf<GeneratedDesignBlockTag>(registry, *this, connections_);
  countChangesOf<PageDurationSourceTag>(registry, *this, connections_);
  connections_.emplace_back(registry.onConstruct<PageRef>().connect<&PageDurationTracker::recordSourcePage>(*this));
  connections_.emplace_back(registry.onUpdate<PageRef>().connect<&PageDurationTracker::recordSourcePage>(*this));
  connections_.emplace_back(registry.onDestroy<PageRef>().connect<&PageDurationTracker::recordSourcePage>(*this));
}

void PageDurationTracker::recordSourcePage(ecs::Registry& registry, ecs::Entity entity) {
  if (registry.allOf<PageDurationSourceTag>(entity)) ++changes_;
}

void PageDurationTracker::disconnect() {
  connections_.clear();
  registry_ = nullptr;
  stamps_.clear();
  ++changes_;
}

bool PageDurationTracker::upToDate(ecs::Entity page) const {
  if (registry_ == nullptr) return false;
  const std::uint32_t index = ecs::entityIndex(page);
  return index < stamps_.size() && stamps_[index].page == page && stamps_[index].changes == changes_;
}

void PageDurationTracker::computed(ecs::Entity page) {
  if (registry_ == nullptr) return;
  const std::uint32_t index = ecs::entityIndex(page);
  if (index >= stamps_.size()) stamps_.resize(std::max<std::size_t>(index + 1, stamps_.size() * 2));
  stamps_[index] = Stamp{page, changes_};
}

}  // namespace qor::designblocks
