// What changed since the hit-test data update last ran: the registry's
// signals of everything a block's hit geometry is built from (its frame,
// world transform, outline, opacity, fill and stroke, background, laid-out
// text, type and place in the tree, and the fills and shapes that serve it)
// record the touched entities, each once. The rebuild after a change then
// covers the blocks the record names, and the blocks that the recorded fills
// and shapes serve, instead of every block of the scene.
//
// A service, so that the service registry disconnects it (reset) before the
// scene registry goes.
#pragma once

#include <vector>

#include "engine/core/service.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/entity_change_set.h"
#include "engine/ecs/signal.h"

namespace qor::ecs {
class Registry;
}

namespace qor::hittest {

class HitTestDataChanges final : public core::Service<HitTestDataChanges> {
 public:
  HitTestDataChanges() = default;
  HitTestDataChanges(const HitTestDataChanges&) = delete;
  HitTestDataChanges& operator=(const HitTestDataChanges&) = delete;
  ~HitTestDataChanges() override;
  void reset() override { disconnect(); }

  // Listens to the registry's signals; until then, and after disconnect(),
  // `everything` stays true. Connecting to another registry disconnects
  // from the first.
  void connect(ecs::Registry& registry);
  void disconnect();

  // Hands the recorded entities over (into `out`, which is cleared first)
  // and starts a new record.
  void take(std::vector<ecs::Entity>& out);
  // Forgets the record: a run of the update took what it names (or every
  // block) over.
  void forget();
  void record(ecs::Registry& /*registry*/, ecs::Entity entity) { changes_.note(entity, 1); }

  // True when the next rebuild must cover every block (nothing recorded
  // yet).
  bool everything = true;

 private:
  ecs::Registry* registry_ = nullptr;
  std::vector<ecs::ScopedConnection> connections_;
  ecs::EntityChangeSet changes_;
  std::vector<ecs::EntityChange> taken_;
};

}  // namespace qor::hittest
