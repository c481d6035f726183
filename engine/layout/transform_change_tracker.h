// What changed in the scene registry since the last transforms pass, as far
// as a block's LocalToParent and LocalToWorld are concerned: the registry's
// signals of a block's frame, rotation, scale, parent, of its becoming a
// group, a track or a tree root, and of writes to its transforms from
// outside the pass record the touched entities, each once. The transforms
// pass takes the record and recomputes the named blocks, and below them
// as far as world transforms change.
//
// Changes made while the tracker is paused (by the transforms pass itself) are not recorded. A service, so
// that the service registry disconnects it (reset) before the scene
// registry goes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/service.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/entity_change_set.h"
#include "engine/ecs/signal.h"

namespace qor::ecs {
class Registry;
}

namespace qor::layout {

class TransformChangeTracker final : public core::Service<TransformChangeTracker> {
 public:
  // The kinds of change.
  enum : std::uint8_t {
    // Frame, rotation or scale: the block's own matrices; its descendants
    // follow when its world transform moved.
    kOwn = 1,
    // Parent, group or track marker, a new list of children, or matrices
    // written or dropped from outside: the block's descendants are
    // recomputed in any case.
    kBelow = 2,
  };
  using Change = ecs::EntityChange;

  TransformChangeTracker() = default;
  TransformChangeTracker(const TransformChangeTracker&) = delete;
  TransformChangeTracker& operator=(const TransformChangeTracker&) = delete;
  ~TransformChangeTracker() override;
  // Disconnects before the registry goes.
  void reset() override { disconnect(); }

  // Listens to the registry's signals; until then, and after disconnect(),
  // `everything` stays true. Connecting to another registry disconnects
  // from the first.
  void connect(ecs::Registry& registry);
  void disconnect();
  bool connectedTo(const ecs::Registry& registry) const { return registry_ == &registry; }

  // Hands the recorded entities over (into `out`, which is cleared first)
  // and starts a new record.
  void take(std::vector<Change>& out) { changes_.take(out); }
  void note(ecs::Entity entity, std::uint8_t flags) { changes_.note(entity, flags); }

  // True when the next pass must recompute every block (first pass, a pass
  // left by an exception, no registry).
  bool everything = true;
  // While true, signals are not recorded.
  bool paused = false;

  template <std::uint8_t Flags>
  void record(ecs::Registry& /*registry*/, ecs::Entity entity) {
    if (!paused) note(entity, Flags);
  }

 private:
  ecs::Registry* registry_ = nullptr;
  std::vector<ecs::ScopedConnection> connections_;
  ecs::EntityChangeSet changes_;
};

}  // namespace qor::layout
