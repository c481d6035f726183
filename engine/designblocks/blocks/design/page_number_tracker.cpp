/*
 * Turns each signal into a count noted against one parent's list, so that only pages under that
 * parent compare as out of date.
 */
#include "engine/designblocks/blocks/design/page_number_tracker.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "engine/ecs/change_listening.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

PageNumberTracker::~PageNumberTracker() { disconnect(); }

void PageNumberTracker::connect(ecs::Registry& registry) {
  if (!stamps_.startConnecting(registry)) return;
  // startConnecting clears the stamps but not these entries, which refer to entities of the
  // registry listened to before.
  lists_.clear();
  std::vector<ecs::ScopedConnection>& connections = stamps_.connections();
  ecs::listenToChanges<scene::Children, &PageNumberTracker::recordList>(registry, *this, connections);
  ecs::listenToChanges<scene::Parent, &PageNumberTracker::recordMember>(registry, *this, connections);
  ecs::listenToChanges<PageTag, &PageNumberTracker::recordMember>(registry, *this, connections);
}

void PageNumberTracker::markList(ecs::Entity parent) {
  // Raised before the count is stored below: a page stamped at 5 then meets a list marked 6 and is
  // out of date, whereas storing first would leave 5 against 5.
  stamps_.changed();
  const std::uint32_t index = ecs::entityIndex(parent);
  if (index >= lists_.size()) lists_.resize(std::max<std::size_t>(index + 1, lists_.size() * 2));
  lists_[index] = ListChange{parent, stamps_.changes()};
}

void PageNumberTracker::recordList(ecs::Registry& /*registry*/, ecs::Entity parent) { markList(parent); }

void PageNumberTracker::recordMember(ecs::Registry& registry, ecs::Entity block) {
  // A block without a parent marks no list; gaining one later sends its own signal.
  if (const auto* parent = std::as_const(registry).tryGet<scene::Parent>(block)) markList(parent->value);
}

}  // namespace qor::designblocks
