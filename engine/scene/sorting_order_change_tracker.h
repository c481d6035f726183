// Whether the drawing order of the scene registry's blocks may have changed
// since the sorting-order system last numbered them: the registry's signals
// of lists of children, parents, the always-on-top and always-on-bottom
// props, scenes and dropped orders set `changed`; the system numbers again
// only then. A service, so that the service registry disconnects it (reset)
// before the scene registry goes.
#pragma once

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

  void record(ecs::Registry& /*registry*/, ecs::Entity /*entity*/) { changed = true; }

 private:
  ecs::Registry* registry_ = nullptr;
  std::vector<ecs::ScopedConnection> connections_;
};

}  // namespace qor::scene
