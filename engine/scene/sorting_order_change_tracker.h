// Whether the drawing order of the scene registry's blocks may have changed
// since the sorting-order system last numbered them: the registry's signals
// of lists of children, parents, the always-on-top and always-on-bottom
// props, scenes and dropped orders name the entities they changed (or set
// `changed`, when they are many); the system numbers again only then. A service, so that the service registry disconnects it (reset)
// before the scene registry goes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/service.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/signal.h"

namespace qor::ecs {
class Registry;
}

namespace qor::scene {

class SortingOrderChangeTracker final : public core::Service<SortingOrderChangeTracker> {
 public:
  SortingOrderChangeTracker() = default;
  SortingOrderChangeTracker(const SortingOrderChangeTracker&) = delete;
  SortingOrderChangeTracker& operator=(const SortingOrderChangeTracker&) = delete;
  ~SortingOrderChangeTracker() override;
  void reset() override { disconnect(); }

  // Listens to the registry's signals; until then, and after disconnect(),
  // `changed` stays true. Connecting to another registry disconnects from
  // the first.
  void connect(ecs::Registry& registry);
  void disconnect();

  // True when the next pass must number again (first pass, a pass left by
  // an exception, something the order depends on changed).
  bool changed = true;
  // The entities those signals named since the last numbering while
  // `changed` is not set and they are few (more set it): the system
  // numbers again only the page they are confined to, when they are.
  // A block told by several signals is noted once.
  static constexpr std::size_t kMostChanges = 64;
  std::vector<ecs::Entity> changes;
  // The numbers the blocks among them held when they lost them (their
  // GlobalSortingOrder dropped, or the block destroyed), in that order: the
  // system finds the pages they were numbered in by them.
  struct Dropped {
    ecs::Entity entity;
    std::int32_t value;
  };
  std::vector<Dropped> dropped;

  void record(ecs::Registry& /*registry*/, ecs::Entity entity) {
    if (changed || std::find(changes.begin(), changes.end(), entity) != changes.end()) return;
    if (changes.size() < kMostChanges) {
      changes.push_back(entity);
    } else {
      changed = true;
    }
  }
  void recordDropped(ecs::Registry& registry, ecs::Entity entity);
  // Forgets the changes (after a numbering).
  void clearChanges() {
    changes.clear();
    dropped.clear();
  }

 private:
  ecs::Registry* registry_ = nullptr;
  std::vector<ecs::ScopedConnection> connections_;
};

}  // namespace qor::scene
