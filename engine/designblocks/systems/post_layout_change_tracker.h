// What changed in the scene registry since the last post-layout pass, as far
// as the outline of a graphic block is concerned: the registry's signals of
// a block's frame, shape reference, type and parent, of the shape blocks'
// props and connections, and the loss of an outline cache record the
// touched entities, each once. The post-layout pass takes the record and
// calls the post-layout of a graphic block only when the record names the
// block or one of the shape blocks that serve it.
//
// A service, so that the service registry disconnects
// it (reset) before the scene registry goes.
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

namespace qor::designblocks {

class PostLayoutChangeTracker final : public core::Service<PostLayoutChangeTracker> {
 public:
  PostLayoutChangeTracker() = default;
  PostLayoutChangeTracker(const PostLayoutChangeTracker&) = delete;
  PostLayoutChangeTracker& operator=(const PostLayoutChangeTracker&) = delete;
  ~PostLayoutChangeTracker() override;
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
  void take(std::vector<ecs::Entity>& out);
  void note(ecs::Entity entity) { changes_.note(entity, 0); }

  // True when the next pass must call the post-layout of every block (first
  // pass, a pass left by an exception, no registry).
  bool everything = true;

  void record(ecs::Registry& /*registry*/, ecs::Entity entity) { note(entity); }

 private:
  ecs::Registry* registry_ = nullptr;
  std::vector<ecs::ScopedConnection> connections_;
  ecs::EntityChangeSet changes_;
  std::vector<ecs::EntityChange> taken_;
};

}  // namespace qor::designblocks
